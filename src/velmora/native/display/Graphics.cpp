/*
 * Turns each drawing call into one Command appended to a list, to be replayed in call order; no
 * geometry is computed here. Additions pass through record, which also renews the revision stamp,
 * so a reader can compare stamps instead of lists. Only lineStyle can reject its arguments, and it
 * does so before recording, so a refused call leaves list and stamp as they were.
 */
#include "velmora/native/display/Graphics.h"

#include <cstring>

#include "velmora/native/ArgumentError.h"
#include "velmora/native/display/nextRevision.h"

namespace velmora::native::display {

namespace {

// Builds the error without throwing it; value must not be null, so callers test optional names
// first.
ArgumentError badParameter(const char* name, const std::string& value) {
    return ArgumentError(std::string("Error #2008: Parameter ") + name +
                             " must be one of the accepted values (got \"" + value + "\").",
                         2008);
}

}  // namespace

void Graphics::record(const Command& command) {
    mCommands.push_back(command);
    mRevision = nextRevision();
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha, bool pixelHinting,
                         const std::string& scaleMode, const char* caps, const char* joints,
                         double miterLimit) {
    (void)pixelHinting;
    if (scaleMode != "normal" && scaleMode != "none" && scaleMode != "vertical" &&
        scaleMode != "horizontal") {
        throw badParameter("scaleMode", scaleMode);
    }
    // The mask keeps the low 24 bits: 0xFF336699 is stored as 0x336699, with opacity taken from
    // alpha alone.
    Command command{
        Command::Kind::LineStyle, {thickness, miterLimit, 0, 0}, color & 0xFFFFFF, alpha};
    if (caps) {
        if (!std::strcmp(caps, "none")) {
            command.caps = Caps::None;
        } else if (!std::strcmp(caps, "square")) {
            // strcmp gives 0 on a match, so "round" falls through and keeps the Command's default,
            // while any other name throws.
            command.caps = Caps::Square;
        } else if (std::strcmp(caps, "round")) {
            throw badParameter("caps", caps);
        }
    }
    if (joints) {
        if (!std::strcmp(joints, "bevel")) {
            command.joints = Joints::Bevel;
        } else if (!std::strcmp(joints, "miter")) {
            command.joints = Joints::Miter;
        } else if (std::strcmp(joints, "round")) {
            throw badParameter("joints", joints);
        }
    }
    record(command);
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    record({Command::Kind::BeginFill, {0, 0, 0, 0}, color & 0xFFFFFF, alpha});
}

void Graphics::endFill() {
    record({Command::Kind::EndFill});
}

void Graphics::drawRect(double x, double y, double width, double height) {
    record({Command::Kind::DrawRect, {x, y, width, height}});
}

void Graphics::drawCircle(double x, double y, double radius) {
    record({Command::Kind::DrawCircle, {x, y, radius, 0}});
}

void Graphics::clear() {
    // Recorded line styles and an open fill go too, since they are commands like the shapes.
    mCommands.clear();
    mRevision = nextRevision();
}

}  // namespace velmora::native::display
