// The vector drawing commands of a Shape, recorded in call order for the
// renderer that draws them into pixels later. Values are kept as given.
//
//   shape->graphics().beginFill(0x000000, 0.8);
//   shape->graphics().drawRect(0, 0, 640, 480);
//   shape->graphics().endFill();
//   shape->graphics().commands().size() == 3
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace native::display {

class Graphics {
public:
    struct Command {
        enum class Kind { LineStyle, BeginFill, EndFill, DrawRect, DrawCircle };
        Kind kind;
        // DrawRect: x, y, width, height. DrawCircle: x, y, radius.
        // LineStyle: thickness (NaN: no line).
        double values[4] = {0, 0, 0, 0};
        // LineStyle and BeginFill: the colour (RGB) and its alpha.
        std::uint32_t color = 0;
        double alpha = 1;
        bool operator==(const Command&) const = default;
    };

    // A thickness of NaN (the default) ends the line style.
    void lineStyle(double thickness = NAN, std::uint32_t color = 0, double alpha = 1);
    void beginFill(std::uint32_t color, double alpha = 1);
    void endFill();
    void drawRect(double x, double y, double width, double height);
    void drawCircle(double x, double y, double radius);
    // Drops every command.
    void clear() { mCommands.clear(); }

    const std::vector<Command>& commands() const { return mCommands; }

private:
    std::vector<Command> mCommands;
};

}  // namespace native::display
