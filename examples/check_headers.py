#!/usr/bin/env python3
"""Keeps the usage examples in the headers' top comments real code.

  check_headers.py write OUTPUT ROOT...  writes OUTPUT, one translation unit
                                         that holds every example of the
                                         headers below the include roots
                                         ROOT (src, application) as a user
                                         would write it: outside Velmora's
                                         namespaces, every header included.
                                         The build compiles it (never runs
                                         it), so an example that stops
                                         compiling fails the build at its
                                         own header's line.
  check_headers.py refused COMPILER INCLUDE...
                                         compiles code that Velmora's
                                         headers refuse, each piece on its
                                         own: each fails with one error, the
                                         message that says why

A header's examples are the blocks of its top comment indented by three
spaces that a blank comment line comes before (an indented line right after
prose continues the prose). An example names the names of its header's
namespace as they stand, as a file with a using-directive for it does, and
others in full or after a using-directive of its own ("using namespace
velmora;" before native::...). In it, "..." stands for code left out. Its
leading using-directives, and a class or function definition after them,
stay at namespace scope; the rest is the body of a function whose
parameters are what the example takes as given (GIVEN below: the objects
that the lines around it would have made).
"""
import os
import re
import subprocess
import sys
import tempfile

# The headers of the host layer's internals (its detail/ folders) hold no
# user's code: their examples speak of GL objects that only the host layer
# may touch.
LEFT_OUT = re.compile(r"(^|/)detail/")

# What an example takes as given, per header (as it is included): the
# parameters of the function that its body becomes.
# What an example takes as given, per header (as it is included): the
# declarations that it needs of the user's own types, and the parameters of
# the function that its body becomes.
GIVEN = {
    "app/GameScene.h": (
        "",
        "std::shared_ptr<native::display::Stage> nativeStage"),
    "app/Main.h": (
        "",
        "int argc, char** argv"),
    "app/installApplicationDescriptor.h": (
        "",
        "int argc, char** argv"),
    "velmora/animation/DelayedCall.h": (
        "",
        "std::shared_ptr<Juggler> juggler"),
    "velmora/animation/Juggler.h": (
        "",
        "std::shared_ptr<IAnimatable> spinner, std::shared_ptr<velmora::display::Quad> quad"),
    "velmora/animation/Pool.h": (
        "",
        "std::shared_ptr<Tween> tween"),
    "velmora/animation/PropertyAccessor.h": (
        "",
        "std::shared_ptr<velmora::display::Quad> quad"),
    "velmora/animation/PropertyRegistry.h": (
        "struct Ball : velmora::display::Sprite {\n"
        "    double speed() const;\n"
        "    void setSpeed(double);\n"
        "    void setLabel(double);\n"
        "};",
        "std::shared_ptr<Ball> ball"),
    "velmora/animation/Tween.h": (
        "",
        "std::shared_ptr<velmora::display::Quad> quad, std::shared_ptr<Juggler> juggler"),
    "velmora/animation/callWithArgs.h": (
        "",
        "native::Function onComplete, native::Value::ArrayRef onCompleteArgs"),
    "velmora/core/BlendModeScope.h": (
        "",
        "RenderSupport& support, double alpha, "
        "const std::vector<std::shared_ptr<velmora::display::DisplayObject>>& children"),
    "velmora/core/ClipRectScope.h": (
        "",
        "RenderSupport& support, const velmora::geom::Rect2D& box, "
        "const std::function<void()>& drawContents"),
    "velmora/core/ContextNegotiation.h": (
        "",
        "std::shared_ptr<native::display::Stage3D> layer"),
    "velmora/core/FrameGiveBack.h": (
        "",
        "Velmora& instance"),
    "velmora/core/FrameMark.h": (
        "",
        "std::shared_ptr<Velmora> instance"),
    "velmora/core/MaskScope.h": (
        "",
        "RenderSupport& support, velmora::display::DisplayObject& child, double alpha"),
    "velmora/core/Matrix3DScope.h": (
        "",
        "RenderSupport& support, velmora::display::Sprite3D& sprite3D"),
    "velmora/core/MatrixScope.h": (
        "",
        "RenderSupport& support, velmora::display::DisplayObject& child, double alpha"),
    "velmora/core/PendingResize.h": (
        "",
        "std::shared_ptr<Velmora> instance"),
    "velmora/core/RenderSupport.h": (
        "",
        "velmora::display::DisplayObject& child, double alpha"),
    "velmora/core/RenderTargetScope.h": (
        "",
        "RenderSupport& support, std::shared_ptr<velmora::textures::Texture> passTexture"),
    "velmora/core/StatsDisplay.h": (
        "",
        "std::shared_ptr<velmora::display::Stage> stage, const RenderSupport& support"),
    "velmora/core/StatsRequest.h": (
        "",
        "std::shared_ptr<Velmora> instance"),
    "velmora/core/Velmora.h": (
        "",
        "std::shared_ptr<native::Class> gameSceneClass, "
        "std::shared_ptr<native::display::Stage> nativeStage, native::Function onRootCreated"),
    "velmora/display/BlendMode.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context"),
    "velmora/display/DisplayObject.h": (
        "",
        "std::shared_ptr<Quad> leaf"),
    "velmora/display/DisplayObjectContainer.h": (
        "",
        "std::shared_ptr<Quad> leaf, std::shared_ptr<Quad> other, "
        "const native::geom::Point& point"),
    "velmora/display/DisplayObjectRef.h": (
        "",
        "std::shared_ptr<Stage> stage, const native::geom::Point& point, "
        "std::shared_ptr<Sprite> other"),
    "velmora/display/Image.h": (
        "",
        "std::shared_ptr<native::display::BitmapData> bitmap, "
        "std::shared_ptr<velmora::textures::Texture> other"),
    "velmora/display/Quad.h": (
        "",
        "std::shared_ptr<Stage> stage, velmora::utils::VertexData& batchData, int n, "
        "const native::geom::Matrix& matrix"),
    "velmora/display/QuadBatch.h": (
        "",
        "std::shared_ptr<Quad> quad, const native::geom::Matrix& modelView, "
        "velmora::core::RenderSupport& support"),
    "velmora/display/QuadBatchCompiler.h": (
        "",
        "std::shared_ptr<Sprite> sprite"),
    "velmora/display/Sprite.h": (
        "",
        "std::shared_ptr<Image> image, std::shared_ptr<Stage> stage"),
    "velmora/display/Sprite3D.h": (
        "",
        "std::shared_ptr<Image> image, std::shared_ptr<Stage> stage, "
        "velmora::animation::Juggler& juggler"),
    "velmora/display/Stage.h": (
        "",
        "std::shared_ptr<Sprite> root"),
    "velmora/display/checkTextureNotDisposed.h": (
        "",
        "Image& image"),
    "velmora/events/Event.h": (
        "",
        "std::shared_ptr<velmora::display::Sprite> object"),
    "velmora/events/Touch.h": (
        "",
        "std::shared_ptr<TouchEvent> event, velmora::display::DisplayObject* self, "
        "velmora::display::DisplayObject* parent, "
        "std::shared_ptr<native::geom::Point> helperPoint"),
    "velmora/events/TouchEvent.h": (
        "",
        "std::shared_ptr<velmora::display::Sprite> object"),
    "velmora/events/TouchPhase.h": (
        "",
        "std::shared_ptr<velmora::events::Touch> touch"),
    "velmora/events/TouchProcessor.h": (
        "",
        "std::shared_ptr<velmora::display::Stage> stage"),
    "velmora/extensions/PixelMaskDisplayObject.h": (
        "",
        "std::shared_ptr<velmora::display::Image> picture, "
        "std::shared_ptr<velmora::display::Stage> stage"),
    "velmora/filters/FragmentFilter.h": (
        "",
        "std::shared_ptr<velmora::display::Sprite> sprite"),
    "velmora/geom/Matrix2D.h": (
        "",
        "const velmora::geom::Matrix2D& other, native::geom::Matrix& hostMatrix"),
    "velmora/geom/Matrix4x4.h": (
        "",
        "const native::geom::Matrix3D& hostProjection, "
        "const velmora::geom::Matrix4x4& modelView3D, native::geom::Matrix3D& hostMatrix"),
    "velmora/geom/Point2D.h": (
        "",
        "const native::geom::Point& hostPoint, native::geom::Point& hostResult"),
    "velmora/geom/Rect2D.h": (
        "",
        "native::geom::Rectangle& hostRectangle"),
    "velmora/native/Class.h": (
        "struct GameScene : native::Object {};",
        "std::shared_ptr<native::Class> app"),
    "velmora/native/ClassState.h": (
        "std::vector<int> sPool;",
        ""),
    "velmora/native/Function.h": (
        "struct Foo { void onEvent(); };",
        "Foo* foo, std::shared_ptr<Foo> sharedFoo, std::span<const native::Value> args"),
    "velmora/native/Lasting.h": (
        "struct Pool { void clear(); };",
        ""),
    "velmora/native/Log.h": (
        "",
        "const std::string& info"),
    "velmora/native/Value.h": (
        "struct Quad : native::Object {};",
        ""),
    "velmora/native/desktop/NativeApplication.h": (
        "",
        "const std::string& descriptorText, native::Function onDeactivate"),
    "velmora/native/display/Bitmap.h": (
        "struct Soldier : native::display::Bitmap {};",
        "std::shared_ptr<native::display::BitmapData> data, "
        "std::span<const std::uint8_t> jpegBytes"),
    "velmora/native/display/DisplayListRenderer.h": (
        "",
        "const native::display::PixelCanvas& canvas, "
        "std::shared_ptr<native::display::Shape> shape"),
    "velmora/native/display/DisplayObject.h": (
        "",
        "std::shared_ptr<native::display::Sprite> overlay"),
    "velmora/native/display/DisplayObjectContainer.h": (
        "",
        "std::shared_ptr<native::display::Sprite> sprite, "
        "std::shared_ptr<native::display::Shape> background, "
        "std::shared_ptr<native::text::TextField> label"),
    "velmora/native/display/Graphics.h": (
        "",
        "std::shared_ptr<native::display::Shape> shape"),
    "velmora/native/display/ImageDecoder.h": (
        "",
        "std::span<const std::uint8_t> bytes"),
    "velmora/native/display/ImageEncoder.h": (
        "",
        "std::shared_ptr<native::display::BitmapData> bitmap"),
    "velmora/native/display/OverlayCompositor.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "std::shared_ptr<native::display::Stage> stage, std::vector<std::uint8_t>& frame"),
    "velmora/native/display/Sprite.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/display/Stage.h": (
        "struct Main { void onResize(); };",
        "std::shared_ptr<Main> self"),
    "velmora/native/display/Stage3D.h": (
        "",
        "native::Function onCreated"),
    "velmora/native/display/StageAlign.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/display/StageDriver.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/display/StageScaleMode.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/display/WideStroke.h": (
        "",
        "const native::geom::Matrix& matrix, double radius, double half, std::int32_t width, "
        "std::int32_t height"),
    "velmora/native/display/nextRevision.h": (
        "",
        "std::uint64_t& mRevision"),
    "velmora/native/display3D/Context3D.h": (
        "",
        "std::shared_ptr<native::display3D::Program3D> program, "
        "std::shared_ptr<native::display3D::VertexBuffer3D> vertices, "
        "std::shared_ptr<native::display3D::IndexBuffer3D> indices, "
        "std::shared_ptr<native::display::BitmapData> bitmap"),
    "velmora/native/display3D/Context3DCounters.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context"),
    "velmora/native/display3D/IndexBuffer3D.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context"),
    "velmora/native/display3D/NameTable.h": (
        "enum class Face { FRONT, BACK };",
        "std::string_view name"),
    "velmora/native/display3D/Program3D.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "std::shared_ptr<native::utils::ByteArray> vertexBytes, "
        "std::shared_ptr<native::utils::ByteArray> fragmentBytes"),
    "velmora/native/display3D/ShaderFormat.h": (
        "",
        "std::uint8_t code, std::uint32_t word"),
    "velmora/native/display3D/VertexBuffer3D.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "const std::vector<double>& rawData, std::span<const float> floats"),
    "velmora/native/display3D/textures/RectangleTexture.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "std::shared_ptr<native::display::BitmapData> bitmap"),
    "velmora/native/display3D/textures/Texture.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "std::shared_ptr<native::display::BitmapData> bitmap, "
        "std::shared_ptr<native::display::BitmapData> half, "
        "std::shared_ptr<native::utils::ByteArray> bytes"),
    "velmora/native/display3D/textures/TextureBase.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, native::Function onReady"),
    "velmora/native/events/ErrorEvent.h": (
        "",
        "std::shared_ptr<native::display::Stage3D> layer"),
    "velmora/native/events/Event.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/events/EventDispatcher.h": (
        "struct Main { void onFrame(); };",
        "std::shared_ptr<native::display::Stage> stage, std::shared_ptr<Main> self"),
    "velmora/native/events/KeyboardEvent.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/events/MouseEvent.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/events/TouchEvent.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/filters/BitmapFilter.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/filters/BlurFilter.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/filters/BoxBlur.h": (
        "",
        "const native::display::PixelCanvas& canvas, "
        "const native::filters::BitmapFilter::Area& area"),
    "velmora/native/filters/DropShadowFilter.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/filters/GlowFilter.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/geom/Vector3D.h": (
        "",
        "native::geom::Matrix3D& matrix"),
    "velmora/native/net/NetStream.h": (
        "",
        "native::Value handler"),
    "velmora/native/runner/HeadlessDriver.h": (
        "",
        "std::span<const std::string> arguments, std::shared_ptr<native::Class> mainClass"),
    "velmora/native/runner/HookList.h": (
        "",
        "std::function<void(int)> hook"),
    "velmora/native/runner/OptionHooks.h": (
        "",
        "const native::runner::RunnerOptions& options"),
    "velmora/native/runner/RunEnd.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage"),
    "velmora/native/runner/Runner.h": (
        "",
        "std::shared_ptr<native::Class> mainClass"),
    "velmora/native/runner/StopSignals.h": (
        "",
        "const std::function<void()>& runOneFrame"),
    "velmora/native/runner/WindowDriver.h": (
        "",
        "std::shared_ptr<native::Class> mainClass"),
    "velmora/native/runner/WindowInput.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage, const native::runner::WindowEvent& event"),
    "velmora/native/runner/WindowPlatform.h": (
        "",
        "native::runner::Runner& runner, ScriptedWindow& window"),
    "velmora/native/runner/sdl/SdlWindow.h": (
        "",
        "native::runner::Runner& runner"),
    "velmora/native/runner/sdl/runApplication.h": (
        "extern std::shared_ptr<native::Class> mainClass;",
        ""),
    "velmora/native/system/NestingGuard.h": (
        "struct Box {};\n"
        "struct Node {\n"
        "    Box boundsIn(const Node* space) const;\n"
        "};",
        "std::shared_ptr<Node> child, const std::function<void(std::shared_ptr<Node>)>& putOff, "
        "Box& bounds, const Node* space"),
    "velmora/native/system/StackSegment.h": (
        "struct Node {};",
        "std::shared_ptr<Node> child"),
    "velmora/native/text/HtmlTextParser.h": (
        "",
        "const native::text::StyledText::Style& baseStyle"),
    "velmora/native/text/PangoTextEngine.h": (
        "",
        "const native::text::StyledText& styled"),
    "velmora/native/text/TextEngine.h": (
        "struct MyTextEngine : native::text::TextEngine {\n"
        "    std::unique_ptr<native::text::TextLayout> layout(\n"
        "        const native::text::StyledText& text, double wrapWidth) override;\n"
        "};",
        "const native::text::StyledText& styled"),
    "velmora/native/text/TextFieldAutoSize.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/text/TextFormat.h": (
        "",
        "std::shared_ptr<native::text::TextField> field"),
    "velmora/native/text/TextFormatAlign.h": (
        "",
        "native::text::TextFormat& format"),
    "velmora/native/utils/ByteArray.h": (
        "",
        "std::shared_ptr<native::utils::ByteArray> compressed"),
    "velmora/native/utils/ClassRegistry.h": (
        "",
        "native::Class::Factory make"),
    "velmora/native/utils/UncaughtErrors.h": (
        "",
        "std::shared_ptr<native::display::Stage> stage, "
        "std::shared_ptr<native::events::Event> event"),
    "velmora/native/utils/clearTimeout.h": (
        "",
        "native::Function callback"),
    "velmora/native/utils/describeError.h": (
        "",
        "const std::function<void()>& run"),
    "velmora/native/utils/setTimeout.h": (
        "struct Main { void initialize(); };",
        "Main* main"),
    "velmora/native/xml/XML.h": (
        "",
        "const std::string& descriptorText"),
    "velmora/native/xml/XMLList.h": (
        "",
        "std::shared_ptr<native::xml::XML> root, const native::NullableString& ns"),
    "velmora/text/BitmapChar.h": (
        "",
        "std::shared_ptr<velmora::textures::Texture> region"),
    "velmora/text/BitmapFont.h": (
        "",
        "std::shared_ptr<velmora::textures::Texture> atlas, const std::string& text, "
        "std::shared_ptr<velmora::display::QuadBatch> batch"),
    "velmora/text/CharLocation.h": (
        "",
        "std::shared_ptr<BitmapChar> glyph"),
    "velmora/text/NativeTextRenderer.h": (
        "",
        "velmora::text::TextField& field, double contentScale"),
    "velmora/text/TextField.h": (
        "",
        "std::shared_ptr<velmora::display::Stage> stage"),
    "velmora/text/TextFieldAutoSize.h": (
        "",
        "std::shared_ptr<velmora::text::TextField> field"),
    "velmora/textures/AtfData.h": (
        "",
        "std::shared_ptr<native::utils::ByteArray> bytes"),
    "velmora/textures/ConcreteTexture.h": (
        "",
        "std::shared_ptr<native::display3D::Context3D> context, "
        "std::shared_ptr<native::display::BitmapData> bitmap"),
    "velmora/textures/ConcreteVideoTexture.h": (
        "",
        "std::shared_ptr<native::display3D::textures::TextureBase> videoBase"),
    "velmora/textures/RenderTexture.h": (
        "",
        "std::shared_ptr<velmora::display::Quad> brush, "
        "const std::vector<std::shared_ptr<velmora::display::Image>>& stamps"),
    "velmora/textures/SubTexture.h": (
        "",
        "std::shared_ptr<Texture> atlas, velmora::utils::VertexData& vertexData"),
    "velmora/textures/Texture.h": (
        "",
        "std::shared_ptr<native::display::BitmapData> bitmap, std::shared_ptr<Texture> atlas, "
        "std::shared_ptr<native::geom::Rectangle> region"),
    "velmora/textures/TextureOptions.h": (
        "",
        "std::shared_ptr<native::utils::ByteArray> bytes"),
    "velmora/utils/AllSteps.h": (
        "",
        "std::shared_ptr<velmora::display::Stage> stage, "
        "std::shared_ptr<native::display3D::Context3D> context"),
    "velmora/utils/MathUtil.h": (
        "",
        "const native::geom::Vector3D& camera, const native::geom::Vector3D& pointOnObject"),
    "velmora/utils/MatrixUtil.h": (
        "",
        "native::geom::Matrix& matrix, const velmora::geom::Matrix2D& matrix2D"),
    "velmora/utils/RectangleUtil.h": (
        "",
        "const native::geom::Rectangle& a, const native::geom::Rectangle& b, "
        "const native::geom::Rectangle& picture, const native::geom::Rectangle& screen, "
        "const velmora::geom::Rect2D& ownRect, const velmora::geom::Matrix2D& matrix2D"),
    "velmora/utils/SystemUtil.h": (
        "",
        "native::Function restoreTextures, std::shared_ptr<velmora::textures::Texture> atlas, "
        "std::shared_ptr<native::display3D::Context3D> context, std::int32_t w, std::int32_t h, "
        "bool wanted"),
    "velmora/utils/VertexData.h": (
        "",
        "const native::geom::Matrix& matrix, "
        "std::shared_ptr<native::display3D::VertexBuffer3D> buffer"),
    "velmora/utils/execute.h": (
        "",
        "native::Function onReady, std::shared_ptr<velmora::textures::Texture> texture"),
    "velmora/utils/nativeApplication.h": (
        "",
        "native::Function onDeactivate"),
    "velmora/utils/quietly.h": (
        "",
        "velmora::core::RenderSupport& support, "
        "std::shared_ptr<velmora::textures::Texture> texture"),
}


# The standard library's headers that the examples use, as the user's file
# would include them.
STANDARD = "".join(f"#include <{name}>\n" for name in (
    "array", "cmath", "cstdint", "functional", "iostream", "memory", "numbers", "optional", "span",
    "string", "string_view", "vector"))


def examples(path):
    """(first line number, lines) of each example in the header's top comment:
    each run of lines indented by three spaces that a blank comment line (or
    the comment's start) comes before; an indented line right after prose
    continues the prose."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        end = lines.index("#pragma once")
    except ValueError:
        return []
    found, at = [], 0
    while at < end:
        if lines[at].startswith("//   ") and (at == 0 or lines[at - 1] == "//"):
            start = at
            while at < end and lines[at].startswith("//   "):
                at += 1
            found.append((start + 1, [line[5:] for line in lines[start:at]]))
        else:
            at += 1
    return found


def namespace(path):
    """The namespace that the header declares its names in (the last opened,
    after those of its forward declarations), "" for none."""
    with open(path, encoding="utf-8") as f:
        found = [name for name in re.findall(r"^namespace ([\w:]+) \{", f.read(), re.MULTILINE)
                 if name.split("::")[0] in ("velmora", "app")]
    return found[-1] if found else ""


# The first line of an example that defines something at namespace scope.
FILE_SCOPE = re.compile(r"(#include |class |struct |template\s*<|[\w:&<>*]+ \w+\(.*\)\s*\{$)")


def split(lines):
    """The lines of the example that stay at namespace scope, and those of
    the function body: its leading using-directives, and a class or function
    definition after them, up to the last line that closes one at the
    example's own indentation."""
    using = 0
    while using < len(lines) and lines[using].startswith("using namespace "):
        using += 1
    if using == len(lines) or not FILE_SCOPE.match(lines[using]):
        return lines[:using], lines[using:]
    last = max((i for i, line in enumerate(lines) if line in ("}", "};")), default=-1)
    if last < using:
        return lines, []
    return lines[:last + 1], lines[last + 1:]


def write(output, roots):
    """Writes the translation unit of the examples of every header below the
    include roots."""
    headers = []
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith(".h"):
                    path = os.path.abspath(os.path.join(folder, name))
                    relative = os.path.relpath(path, root)
                    if not LEFT_OUT.search(relative):
                        headers.append((relative, path))
    headers.sort()
    # Every header, as a user's file includes what it uses.
    includes = [f'#include "{relative}"' for relative, _ in headers]
    parts = []
    for number, (relative, path) in enumerate(headers):
        for index, (first, lines) in enumerate(examples(path)):
            own, part = program(f"{number}_{index}", relative, path, first, lines)
            includes += own
            parts.append(part)
    text = ("// Written by examples/check_headers.py from the headers' examples: not to be\n"
            "// edited.\n" + STANDARD + "\n".join(dict.fromkeys(includes)) + "\n\n" +
            "\n\n".join(parts) + "\n")
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


def program(name, relative, path, first, lines):
    """The #include lines of one example, and the example as a namespace of
    its own: what stays at namespace scope, then a function whose body is the
    rest, each with its header's line numbers."""
    lines = [re.sub(r"(?<!\()\.\.\.(?!\))", "/* ... */", line) for line in lines]
    scope, body = split(lines)
    includes = [line for line in scope if line.startswith("#include")]
    part = [f'#line 1 "examples/check_headers.py: the example at {relative}:{first}"',
            f"namespace header_example_{name} {{"]
    if own := namespace(path):
        part.append(f"using namespace {own};")
    # The given, written with the host layer's names as they stand inside
    # Velmora, in full.
    declarations, parameters = (NATIVE.sub("velmora::native::", text)
                                for text in GIVEN.get(relative, ("", "")))
    if declarations:
        part.append(declarations)
    if scope:
        part.append(f'#line {first} "{path}"')
        part += ["" if line.startswith("#include") else line for line in scope]
    if body:
        part.append(f"[[maybe_unused]] void example({parameters}) {{")
        part.append(f'#line {first + len(scope)} "{path}"')
        part += body
        part.append("}")
    part.append(f"}}  // namespace header_example_{name}")
    return includes, "\n".join(part)


# A name of the host layer as code inside Velmora spells it.
NATIVE = re.compile(r"(?<![\w:])native::")


# Code that the headers refuse at compile time, with the message that says why.
REFUSED = [
    ("a generic lambda given to Function::of",
     "auto f = velmora::native::Function::of([](auto event) { return event; });",
     "Function::of needs a lambda or function object with one call operator of typed "
     "parameters"),
    ("a function object with two call operators given to Function::of",
     "struct Both { void operator()(int) const; void operator()(double) const; };\n"
     "auto f = velmora::native::Function::of(Both());",
     "Function::of needs a lambda or function object with one call operator of typed "
     "parameters"),
]


def refused(compiler, include):
    """Compiles each piece of REFUSED on its own through the include folders."""
    failures = []
    with tempfile.TemporaryDirectory(prefix="velmora_refused_") as folder:
        for what, code, message in REFUSED:
            source = os.path.join(folder, "refused.cpp")
            with open(source, "w", encoding="utf-8") as f:
                f.write('#include "velmora/native/Function.h"\n\nvoid refused() {\n' + code +
                        "\n}\n")
            done = subprocess.run([compiler, "-std=c++20", "-fsyntax-only",
                                   *[f"-I{path}" for path in include if path], source],
                                  capture_output=True, text=True)
            errors = [line for line in done.stderr.splitlines() if " error: " in line]
            if done.returncode == 0:
                failures.append(f"{what}: compiled")
            elif len(errors) != 1 or message not in errors[0]:
                failures.append(f"{what}: {len(errors)} errors instead of one that says "
                                f"\"{message}\":\n{done.stderr[-3000:]}")
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "write":
        write(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 4 and sys.argv[1] == "refused":
        refused(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
