/*
 * Records drawing calls by appending one command each, without drawing or checking anything.
 * Colours are cut to their low 24 bits, so 0x80FF4020 is kept as 0xFF4020 and opacity comes from
 * the alpha argument alone.
 */
#include "native/display/Graphics.h"

namespace native::display {

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha) {
    mCommands.push_back({Command::Kind::LineStyle, {thickness, 0, 0, 0}, color & 0xFFFFFF, alpha});
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    mCommands.push_back({Command::Kind::BeginFill, {0, 0, 0, 0}, color & 0xFFFFFF, alpha});
}

void Graphics::endFill() {
    mCommands.push_back({Command::Kind::EndFill});
}

void Graphics::drawRect(double x, double y, double width, double height) {
    mCommands.push_back({Command::Kind::DrawRect, {x, y, width, height}});
}

void Graphics::drawCircle(double x, double y, double radius) {
    mCommands.push_back({Command::Kind::DrawCircle, {x, y, radius, 0}});
}

}  // namespace native::display
