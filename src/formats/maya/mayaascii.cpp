// SPDX-License-Identifier: Apache-2.0
// Maya ASCII scenes (.ma): each track a locator whose translateX and
// translateY are animation curves, one key per row, on a plane of the
// plate's aspect in the XY plane, ten units wide and centred on the origin
// (Maya's Y up), under one group. A curve's keys are one setAttr of its
// keyTimeValue list, so a scene of a million keys is a few commands per
// track. Node names hold letters, digits and "_" only, and no leading digit.
#include "formats/families.h"
#include "formats/kit/scripttext.h"
#include "table/numbers.h"

#include <QFileInfo>
#include <QSet>

#include <memory>
#include <vector>

namespace corvane {

namespace {

// A name Maya takes for a node: letters, digits and "_", not starting with a digit.
QString legalNodeName(const QString &name)
{
    QString out;
    out.reserve(name.size() + 1);
    for (const QChar c : name)
        out += c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'))
                   ? c
                   : QLatin1Char('_');
    if (out.isEmpty() || out.at(0).isDigit()) out.prepend(QLatin1Char('_'));
    return out;
}

const char *const curveSuffix[2] = {"_translateX", "_translateY"};

// The track's node name, legal and apart from every node made before it
// (its shape and its curves, named after it, too).
QString nodeName(const QString &track, QSet<QString> &used)
{
    const QString base = legalNodeName(track);
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? base : base + QString::number(n);
        const QStringList nodes{name, name + QStringLiteral("Shape"),
                                name + QLatin1String(curveSuffix[0]),
                                name + QLatin1String(curveSuffix[1])};
        if (std::none_of(nodes.begin(), nodes.end(),
                         [&](const QString &node) { return used.contains(node); })) {
            for (const QString &node : nodes)
                used.insert(node);
            return name;
        }
    }
}

// What the scene's steps share: the node names made, and the track at
// hand's Y curve, which follows its X curve.
struct Scene
{
    explicit Scene(const WriteContext &ctx) : plane(ctx.windowWidth, ctx.windowHeight) {}
    ScenePlane plane;
    QSet<QString> used;
    std::vector<QString> nodes;
    QByteArray yCurve;
};

Scene &sceneOf(WriteContext &ctx)
{
    return *static_cast<Scene *>(ctx.writerState.get());
}

void appendCurveHead(QByteArray &out, const QString &node, int axis, int keys)
{
    out += "createNode animCurveTL -n \"";
    out += (node + QLatin1String(curveSuffix[axis])).toUtf8();
    out += "\";\n\tsetAttr \".wgt\" no;\n\tsetAttr -s ";
    appendInt(out, keys);
    out += " \".ktv[0:";
    appendInt(out, keys - 1);
    out += "]\"";
}

void sceneHeader(WriteContext &ctx)
{
    ctx.writerState = std::make_shared<Scene>(ctx);
    Scene &scene = sceneOf(ctx);
    ctx.write("//Maya ASCII 2018 scene\n//Name: ");
    ctx.write(QFileInfo(ctx.targetPath).fileName().toUtf8().replace('\n', ' '));
    ctx.write("\n//Codeset: UTF-8\nrequires maya \"2018\";\n"
              "currentUnit -l centimeter -a degree -t film;\n"
              "fileInfo \"application\" \"maya\";\n");
    const QString group = nodeName(QStringLiteral("tracks"), scene.used);
    scene.nodes.push_back(group);
    // The group holds the plate's size in its notes, for people.
    ctx.write("createNode transform -n \"");
    ctx.write(group);
    ctx.write("\";\n\taddAttr -ci true -sn \"nts\" -ln \"notes\" -dt \"string\";\n"
              "\tsetAttr \".nts\" -type \"string\" \"2D tracks of a ");
    ctx.writeInt(ctx.windowWidth);
    ctx.write(" x ");
    ctx.writeInt(ctx.windowHeight);
    ctx.write(" plate: the plate is 10 units wide, centred on the origin, Y up.\";\n");
}

// The track at hand's X curve ends, and its Y curve follows.
void endTrack(WriteContext &ctx, Scene &scene)
{
    QByteArray &out = ctx.out();
    out += ";\n";
    out += scene.yCurve;
    out += ";\n";
    scene.yCurve.clear();
}

// A track's locator, its X curve and (held until the track ends) its Y curve.
void startTrack(WriteContext &ctx, Scene &scene, const QString &track)
{
    const QString node = nodeName(track, scene.used);
    if (node != track)
        ctx.note(QStringLiteral("track \"%1\" is the locator \"%2\": Maya's node names "
                                "hold letters, digits and \"_\" only, and are apart.")
                     .arg(track, node));
    scene.nodes.push_back(node);
    const std::vector<int> &counts = ctx.census().rowCounts;
    const int keys =
        size_t(ctx.trackCounter) < counts.size() ? counts[size_t(ctx.trackCounter)] : 0;
    ++ctx.trackCounter;
    ctx.write("createNode transform -n \"");
    ctx.write(node);
    ctx.write("\" -p \"");
    ctx.write(scene.nodes.front());
    ctx.write("\";\ncreateNode locator -n \"");
    ctx.write(node);
    ctx.write("Shape\" -p \"");
    ctx.write(node);
    ctx.write("\";\n\tsetAttr -k off \".v\";\n"
              "\tsetAttr \".los\" -type \"double3\" 0.05 0.05 0.05;\n");
    appendCurveHead(ctx.out(), node, 0, keys);
    appendCurveHead(scene.yCurve, node, 1, keys);
}

void sceneRow(WriteContext &ctx, const ExportRow &row)
{
    Scene &scene = sceneOf(ctx);
    const bool starts = !ctx.hasPreviousName || row.name != ctx.previousName;
    if (starts) {
        if (ctx.hasPreviousName) endTrack(ctx, scene);
        startTrack(ctx, scene, row.name);
    }
    const int i = starts ? 0 : ctx.previousTrackRows;
    const char *gap = i % 8 == 0 ? "\n\t\t" : " ";
    QByteArray &out = ctx.out();
    out += gap;
    appendInt(out, row.frame);
    out += ' ';
    appendFixedExact(out, scene.plane.x(row.x()));
    scene.yCurve += gap;
    appendInt(scene.yCurve, row.frame);
    scene.yCurve += ' ';
    appendFixedExact(scene.yCurve, scene.plane.y(row.y()));
}

void sceneFooter(WriteContext &ctx)
{
    Scene &scene = sceneOf(ctx);
    if (ctx.hasPreviousName) endTrack(ctx, scene);
    for (size_t n = 1; n < scene.nodes.size(); ++n)
        for (int axis = 0; axis < 2; ++axis) {
            ctx.write("connectAttr \"");
            ctx.write(scene.nodes[n] + QLatin1String(curveSuffix[axis]));
            ctx.write(".o\" \"");
            ctx.write(scene.nodes[n]);
            ctx.write(axis == 0 ? ".tx\";\n" : ".ty\";\n");
        }
    ctx.write("// End of scene\n");
}

const WriterSteps writer{sceneHeader, sceneRow, sceneFooter};

} // namespace

Formats mayaAsciiFormats()
{
    Format f;
    f.id = "maya-ascii";
    f.name = "Maya ASCII";
    f.importFilter = f.treeExportFilter = "Maya ASCII Scene (*.ma)";
    f.writer = &writer;
    f.source = SourceRule::Flip; // pixels from the lower-left, as the scene lays them out
    f.target = TargetRule::Flip;
    return {f};
}

} // namespace corvane
