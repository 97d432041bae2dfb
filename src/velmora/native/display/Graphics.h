// The vector drawing commands of a Shape, recorded in call order; the
// renderer (DisplayListRenderer) turns them into anti-aliased paths. Values
// are kept as given.
//
// Drawing rules: between beginFill and endFill (or the next beginFill), the
// rectangles and circles drawn form one fill, painted with the even-odd rule
// (where two of them overlap, the overlap is a hole) and then outlined, each
// with the line style that was current when it was drawn. Outside a fill,
// each shape is outlined at once. A line is centred on the outline. A
// thickness of 0 draws the thinnest line (1 pixel); NaN, the default, draws
// no line. Shapes with a coordinate or size that is not finite, and circles
// with a radius of 0 or less, are skipped.
//
//   shape->graphics().lineStyle(1.5, 0x000000, 0.3);
//   shape->graphics().beginFill(0xFFFFFF, 0.4);
//   shape->graphics().drawCircle(16, 16, 12);
//   shape->graphics().endFill();
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::native::display {

class Graphics {
public:
    // Line ends and corners (the host's "none"/"round"/"square" caps and
    // "bevel"/"miter"/"round" joints).
    enum class Caps { None, Round, Square };
    enum class Joints { Bevel, Miter, Round };

    struct Command {
        enum class Kind { LineStyle, BeginFill, EndFill, DrawRect, DrawCircle };
        Kind kind;
        // DrawRect: x, y, width, height. DrawCircle: x, y, radius.
        // LineStyle: thickness (NaN: no line), miter limit.
        double values[4] = {0, 0, 0, 0};
        // LineStyle and BeginFill: the colour (RGB) and its alpha.
        std::uint32_t color = 0;
        double alpha = 1;
        Caps caps = Caps::Round;
        Joints joints = Joints::Round;
        bool operator==(const Command&) const = default;
    };

    // The further parameters are the host's: pixel hinting and the scale mode
    // ("normal", "none", "vertical", "horizontal") are accepted and have no
    // effect (lines scale with the object); caps, joints (null: round) and the
    // miter limit shape the line. An unknown name is an ArgumentError.
    void lineStyle(double thickness = NAN, std::uint32_t color = 0, double alpha = 1,
                   bool pixelHinting = false, const std::string& scaleMode = "normal",
                   const char* caps = nullptr, const char* joints = nullptr, double miterLimit = 3);
    void beginFill(std::uint32_t color, double alpha = 1);
    void endFill();
    void drawRect(double x, double y, double width, double height);
    void drawCircle(double x, double y, double radius);
    // Drops every command.
    void clear();

    const std::vector<Command>& commands() const { return mCommands; }
    // Renewed by every command and by clear (see nextRevision).
    std::uint64_t revision() const { return mRevision; }

private:
    void record(const Command& command);
    std::vector<Command> mCommands;
    std::uint64_t mRevision = 0;
};

}  // namespace velmora::native::display
