// SPDX-License-Identifier: Apache-2.0
// 3ds Max scripts (.ms): run from Scripting > Run Script, each track becomes
// a point helper keyed at its rows' frames, on a plane of the plate's aspect
// upright in the XZ plane (3ds Max's Z up, the Front view), ten units wide
// and centred on the origin, as the Maya scene lays it out. One undo step;
// names are kept (UTF-8, with the byte order mark 3ds Max reads it by).
#include "formats/families.h"
#include "formats/kit/scripttext.h"
#include "table/numbers.h"

namespace corvane {

namespace {

void scriptHeader(WriteContext &ctx)
{
    const ScenePlane plane(ctx.windowWidth, ctx.windowHeight);
    ctx.write("\xEF\xBB\xBF-- 2D tracks of a ");
    ctx.writeInt(ctx.windowWidth);
    ctx.write(" x ");
    ctx.writeInt(ctx.windowHeight);
    ctx.write(" plate as point helpers: the plate is 10 units wide, centred on the\n"
              "-- origin, upright in the XZ plane (the Front view). Run it from Scripting >\n"
              "-- Run Script.\n(\n"
              "\tundo \"Import 2D tracks\" on\n\t(\n"
              "\t\tlocal tracks = Dummy name:\"tracks\" boxsize:[");
    QByteArray &head = ctx.out();
    appendFixedExact(head, plane.width());
    head += ", 0.01, ";
    appendFixedExact(head, plane.height());
    ctx.write("]\n\t\tlocal p\n");
}

// A track's helper opens at its first row and closes before the next track's.
void scriptRow(WriteContext &ctx, const ExportRow &row)
{
    const ScenePlane plane(ctx.windowWidth, ctx.windowHeight);
    QByteArray &out = ctx.out();
    if (!ctx.hasPreviousName || row.name != ctx.previousName) {
        if (ctx.hasPreviousName) out += "\t\t)\n";
        out += "\t\tp = Point name:";
        appendQuoted(out, row.name, Literal::Utf8);
        out += " size:0.1 cross:true box:false centermarker:false parent:tracks\n"
               "\t\twith animate on\n\t\t(\n";
    }
    out += "\t\t\tat time ";
    appendInt(out, row.frame);
    out += " p.pos = [";
    appendFixedExact(out, plane.x(row.x()));
    out += ", 0, ";
    appendFixedExact(out, plane.y(row.y()));
    out += "]\n";
}

void scriptFooter(WriteContext &ctx)
{
    if (ctx.hasPreviousName) ctx.write("\t\t)\n");
    ctx.write("\t)\n)\n");
}

const WriterSteps writer{scriptHeader, scriptRow, scriptFooter};

} // namespace

Formats maxScriptFormats()
{
    Format f;
    f.id = "max-nulls";
    f.name = "3ds Max Script";
    f.importFilter = f.treeExportFilter = "3ds Max Script (*.ms)";
    f.writer = &writer;
    f.source = SourceRule::Flip; // pixels from the lower-left, as the scene lays them out
    f.target = TargetRule::Flip;
    return {f};
}

} // namespace corvane
