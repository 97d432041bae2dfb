// The framework's main class: binds one display tree to a native stage and
// one of its GPU layers. It asks the layer for a GPU context, profile by
// profile, sets it up when it arrives (again after a device loss), creates
// the root object from the root class, runs the frame loop on the native
// stage's "enterFrame" (touches, stage, juggler, then a render into the
// layer's back buffer) and turns the native stage's touches, mouse actions,
// keys and resizes into the framework's input. A GPU-layer error or a refused
// context ends in a fatal error shown in a panel of the native overlay. The
// newest instance (or the last one that advanced or drew) is
// Velmora::current(), through which the rest of the framework reaches the
// context, the profile and the per-layer shared state.
//
//   auto velmora = Velmora::create(gameSceneClass, nativeStage, nullptr, nullptr, "auto",
//                                  "baselineConstrained");
//   velmora->setAntiAliasing(0);
//   velmora->start();               // every native frame now advances and renders
//   velmora->addEventListener("rootCreated", onRootCreated);   // once the context is set up
//   velmora->showStatsAt("right", "bottom");          // frames per second, memory, draws
//   velmora->dispose();
//
// Instances are made by create() and stay in Velmora::all() until disposed.
// All live instances belong to one thread: the one that made them, which
// alone drives them (create, dispose, makeCurrent, start, stop, nextFrame,
// advanceTime and render raise IllegalOperationError on any other); once
// none is live, another thread may make them.
// The members are defined by job: Velmora.cpp (construction and dispose),
// VelmoraContextSetup.cpp, VelmoraFrameLoop.cpp, VelmoraInput.cpp,
// VelmoraProperties.cpp, VelmoraStats.cpp, VelmoraPrograms.cpp and
// VelmoraClassWide.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "velmora/core/ContextData.h"
#include "velmora/core/VelmoraVersion.h"
#include "velmora/events/EventDispatcher.h"
#include "velmora/native/Value.h"
#include "velmora/native/geom/Rectangle.h"

namespace velmora::native {
class Class;
}
namespace velmora::native::display {
class Sprite;
class Stage;
class Stage3D;
}  // namespace velmora::native::display
namespace velmora::native::display3D {
class Context3D;
class Program3D;
}  // namespace velmora::native::display3D
namespace velmora::native::events {
class ErrorEvent;
class Event;
class KeyboardEvent;
}  // namespace velmora::native::events
namespace velmora::native::utils {
class ByteArray;
}
namespace velmora::animation {
class Juggler;
}
namespace velmora::display {
class DisplayObject;
class Stage;
}  // namespace velmora::display
namespace velmora::events {
class TouchProcessor;
}

namespace velmora::core {
class ContextNegotiation;
class RenderSupport;
class StatsDisplay;

class Velmora : public events::EventDispatcher {
    struct Token {};

public:
    using Rectangle = native::geom::Rectangle;

    static constexpr const char* VERSION = VELMORA_VERSION;

    // A new instance on the native stage, drawing into stage3D (null: the
    // stage's first GPU layer) over viewPort (null: the whole native stage;
    // the rectangle itself is kept). profile is one profile name, "auto" (the
    // six profiles from the richest down) or an array of names, tried in
    // turn (the array is emptied as they are tried). When the layer's context
    // is live, the instance shares it, and profile must then be one name
    // other than "auto". Raises ArgumentError for a null stage, a stage
    // without GPU layers, a profile of another type (or "auto" or an array
    // while sharing), and passes on the layer's error for a refused first
    // request when no profile is left. A failed construction leaves
    // Velmora::all(), current(), the native stage, the layer and its shared
    // state as they were.
    static std::shared_ptr<Velmora> create(
        std::shared_ptr<native::Class> rootClass, std::shared_ptr<native::display::Stage> stage,
        std::shared_ptr<Rectangle> viewPort = nullptr,
        std::shared_ptr<native::display::Stage3D> stage3D = nullptr,
        const std::string& renderMode = "auto",
        const native::Value& profile = "baselineConstrained");

    explicit Velmora(Token);
    ~Velmora() override;

    std::string qualifiedClassName() const override { return "velmora.core::Velmora"; }

    // Stops, detaches from the native stage and the GPU layer (a context
    // request under way and a pending start-up end with it), disposes the
    // stage, the render support, the touch processor and (unless shared) the
    // context, and leaves all() and, if it was current, current(). The
    // juggler and the layer's shared state stay. Safe to call twice. A step
    // that raises (a dispose override below the stage) stops none of the
    // others; the first error passes on once all of them have run.
    void dispose();
    void makeCurrent();

    // --- Frame loop ---------------------------------------------------------------------------
    // From the next native frame on, each frame advances and renders; the
    // first one advances only by the time since this call.
    void start();
    // Stops advancing; with suspendRendering, rendering stops too.
    void stop(bool suspendRendering = false);
    // One frame: the time since the last one (at most 1 s), advanceTime, render.
    // IllegalOperationError, with nothing advanced, while a frame of any
    // instance is being rendered (see render).
    void nextFrame();
    // Touches, stage and juggler, by passedTime seconds; nothing without a
    // valid context. Allowed inside a frame. Run from inside another
    // instance's code (its delayed call, listener or frame), the instance
    // current before is current again when it returns, also by an error; at
    // the top level this instance stays current. So with render and nextFrame,
    // which at the top level leave this instance current also when their
    // code made another one current and raised.
    void advanceTime(double passedTime);
    // Draws one frame when the context is valid: viewport, "render" event,
    // projection, clear to the stage colour (only with a context of its own),
    // the stage's tree, and present (again only with its own context). While
    // the clipped viewport or the stage has a side of 0 nothing is drawn.
    // Called while a frame of this or another instance is being rendered
    // (from a "render" listener or a drawing), it raises IllegalOperationError
    // and changes nothing: the frame under way owns the render support's
    // state and the current instance, through which everything it draws
    // reaches its context. Instances that share a context are drawn one after
    // the other. advanceTime stays allowed there; it touches none of that state.
    void render();
    // Shows the message in a panel over the stage, stops with rendering
    // suspended, logs the message and dispatches "fatalError" with it.
    void stopWithFatalError(const std::string& message);

    // --- Statistics overlay -------------------------------------------------------------------
    // Shows the statistics display (frames per second, memory, draw calls) at
    // one of nine places of the stage, scaled: "left", "right" or, for any
    // other name, centred (x truncated to a whole number), and likewise
    // "top", "bottom" or centred. The first call that finds a context makes
    // the display, untouchable, and puts it on top of the stage; later calls
    // only move and scale it, also while it is hidden. Before the context
    // exists, each call waits for "rootCreated" and runs then, in the order
    // of the calls. The place is not kept up with later changes of the stage.
    void showStatsAt(std::string_view hAlign = "left", std::string_view vAlign = "top",
                     double scale = 1);
    // Whether the display is made and on the stage.
    bool showStats() const;
    // True puts the display back on top of the stage where it was, or makes
    // it at the top left (showStatsAt()); false takes it off the stage,
    // keeping it, its place and its scale.
    void setShowStats(bool value);

    // --- Shader programs of the GPU layer, by name ----------------------------------------
    bool hasProgram(std::string_view name) const;
    // Null when there is none.
    std::shared_ptr<native::display3D::Program3D> getProgram(std::string_view name) const;
    // Disposes and removes the program; an unknown name does nothing.
    void deleteProgram(std::string_view name);
    // Assembles both texts into a new program of the current instance's
    // context and stores it under the name, disposing the one there before.
    std::shared_ptr<native::display3D::Program3D> registerProgramFromSource(
        std::string_view name, const std::string& vertexShader, const std::string& fragmentShader);
    // Uploads shader bytecode into a new program of this instance's context
    // (the null-reference error without one) and stores it under the name,
    // disposing the one there before.
    std::shared_ptr<native::display3D::Program3D> registerProgram(
        std::string_view name, const std::shared_ptr<native::utils::ByteArray>& vertexShader,
        const std::shared_ptr<native::utils::ByteArray>& fragmentShader);

    // --- Properties ---------------------------------------------------------------------------
    const std::shared_ptr<display::Stage>& stage() const { return mStage; }
    const std::shared_ptr<native::display::Stage3D>& stage3D() const { return mStage3D; }
    const std::shared_ptr<native::display::Stage>& nativeStage() const { return mNativeStage; }
    const std::shared_ptr<native::display::Sprite>& nativeOverlay() const { return mNativeOverlay; }
    const std::shared_ptr<display::DisplayObject>& root() const { return mRoot; }
    const std::shared_ptr<native::Class>& rootClass() const { return mRootClass; }
    // Stored while no root class is set (and the root made at once when a
    // context exists); ignored while a root class waits for its root; an
    // Error once the root exists. A disposed instance stores it and makes no
    // root, as it makes none when the root's constructor disposes it.
    void setRootClass(std::shared_ptr<native::Class> value);
    const std::shared_ptr<animation::Juggler>& juggler() const { return mJuggler; }
    const std::shared_ptr<native::display3D::Context3D>& context() const { return mContext; }
    // The layer's shared state, or null when the layer has none.
    ContextData* contextData() const;
    bool isStarted() const { return mStarted; }
    // The profile of the context in use; null before one was granted.
    const native::NullableString& profile() const { return mProfile; }
    bool shareContext() const { return mShareContext; }
    void setShareContext(bool value) { mShareContext = value; }
    // The viewport in native-stage coordinates (the object itself; changes to
    // it apply at the next render). The setter stores a copy; null raises the
    // null-reference error.
    const std::shared_ptr<Rectangle>& viewPort() const { return mViewPort; }
    void setViewPort(const std::shared_ptr<Rectangle>& value);
    std::int32_t antiAliasing() const { return mAntiAliasing; }
    // A new value is applied at once while the context is valid.
    void setAntiAliasing(std::int32_t value);
    bool supportHighResolutions() const { return mSupportHighResolutions; }
    void setSupportHighResolutions(bool value);
    bool enableErrorChecking() const { return mEnableErrorChecking; }
    void setEnableErrorChecking(bool value);
    // Back-buffer pixels per stage unit.
    double contentScaleFactor() const;
    // A context is set and has not been disposed.
    bool contextValid() const;
    // Whether the touch processor simulates multitouch; handed to it at once
    // while a context exists, else at set-up.
    bool simulateMultitouch() const { return mSimulateMultitouch; }
    void setSimulateMultitouch(bool value);
    // The processor that the native input feeds. Another processor replaces
    // (and disposes) the current one and gets no setting from the instance.
    const std::shared_ptr<events::TouchProcessor>& touchProcessor() const {
        return mTouchProcessor;
    }
    void setTouchProcessor(std::shared_ptr<events::TouchProcessor> value);
    // The clipped viewport's size in native-stage points (the null-reference
    // error before the first viewport was applied), and the pixels per point.
    std::int32_t backBufferWidth() const;
    std::int32_t backBufferHeight() const;
    std::int32_t backBufferPixelsPerPoint() const;

    // --- Class-wide ---------------------------------------------------------------------------
    // The newest instance, or the last that ran makeCurrent; null once it is disposed.
    static const std::shared_ptr<Velmora>& current();
    // The undisposed instances in order of construction.
    static const std::vector<std::shared_ptr<Velmora>>& all();
    // The current instance's context, juggler and content scale factor (null,
    // null and 1 without a current instance).
    static const std::shared_ptr<native::display3D::Context3D>& currentContext();
    static std::shared_ptr<animation::Juggler> currentJuggler();
    static double currentContentScaleFactor();
    // Whether a new context after a loss is set up again (the default) or is
    // a fatal error. IllegalOperationError while an instance is current.
    static bool handleLostContext();
    static void setHandleLostContext(bool value);
    // Whether the host's multitouch input mode is "touchPoint" (touches arrive
    // as touch events, else as mouse events). IllegalOperationError while an
    // instance is current.
    static bool multitouchEnabled();
    static void setMultitouchEnabled(bool value);

private:
    void construct(std::shared_ptr<native::Class> rootClass,
                   std::shared_ptr<native::display::Stage> stage,
                   std::shared_ptr<Rectangle> viewPort,
                   std::shared_ptr<native::display::Stage3D> stage3D, const std::string& renderMode,
                   const native::Value& profile);
    void requestContext3D(const std::string& renderMode, const native::Value& profile);
    void initialize();
    void initializeGraphicsAPI();
    void initializeRoot();
    void updateViewPort(bool forceUpdate = false);
    void configureBackBuffer(std::int32_t width, std::int32_t height, std::int32_t antiAlias,
                             bool enableDepthAndStencil, bool wantsBestResolution = false);
    void updateNativeOverlay();
    // The clipped viewport and the stage have no side of 0 (or NaN).
    bool drawable() const;
    void onContextCreated(std::shared_ptr<native::events::Event> event);
    void onStage3DError(std::shared_ptr<native::events::ErrorEvent> event);
    void onEnterFrame();
    void onKey(std::shared_ptr<native::events::KeyboardEvent> event);
    void onResize(std::shared_ptr<native::events::Event> event);
    void onMouseLeave();
    void onTouch(std::shared_ptr<native::events::Event> event);
    // The native input types that onTouch hears in the current input mode.
    static std::vector<const char*> touchEventTypes();
    ProgramRegistry& programs() const;
    // The touch processor, held by the caller for its call: a listener that the
    // call reaches (or an override) may replace it, which disposes and frees
    // the old one. The null-reference error without one.
    std::shared_ptr<events::TouchProcessor> processor() const;
    // A context that exists and has not been disposed (whose driverInfo is
    // not "Disposed"), asked without building the driver's text.
    static bool isLive(const std::shared_ptr<native::display3D::Context3D>& context);
    // The host's timer in seconds.
    static double timerSeconds();
    // The runner's check at the end of a run (RunEndChecks): a line naming
    // the undisposed instances that never ran, else nothing. A sharing
    // instance is left out: its context's owner draws it, not start().
    static std::string neverStarted(std::string_view picture);
    // IllegalOperationError on another thread than the instance's own.
    void refuseOtherThread() const;

    std::shared_ptr<native::display::Stage3D> mStage3D;
    std::shared_ptr<display::Stage> mStage;
    std::shared_ptr<native::Class> mRootClass;
    std::shared_ptr<display::DisplayObject> mRoot;
    std::shared_ptr<animation::Juggler> mJuggler;
    std::unique_ptr<RenderSupport> mSupport;
    std::shared_ptr<events::TouchProcessor> mTouchProcessor;
    std::int32_t mAntiAliasing = 0;
    bool mSimulateMultitouch = false;
    bool mEnableErrorChecking = false;
    double mLastFrameTimestamp = 0;
    bool mLeftMouseDown = false;
    std::shared_ptr<StatsDisplay> mStatsDisplay;
    bool mShareContext = false;
    native::NullableString mProfile;
    std::shared_ptr<native::display3D::Context3D> mContext;
    bool mStarted = false;
    // start() ran or a frame was rendered: the run may show the stage.
    bool mEverRun = false;
    bool mRendering = false;
    bool mSupportHighResolutions = false;
    std::shared_ptr<Rectangle> mViewPort;
    std::shared_ptr<Rectangle> mPreviousViewPort;
    std::shared_ptr<Rectangle> mClippedViewPort;
    std::shared_ptr<native::display::Stage> mNativeStage;
    std::shared_ptr<native::display::Sprite> mNativeOverlay;
    double mNativeStageContentScaleFactor = 1.0;
    // The last applied viewport change found a side of 0 and set up no back
    // buffer: the next render applies the viewport again.
    bool mViewPortPending = false;
    // The pending start-up of a shared context (0: none), cancelled by dispose.
    std::uint32_t mStartUpTimer = 0;
    // The running context request, ended by dispose.
    std::shared_ptr<ContextNegotiation> mNegotiation;
    bool mDisposed = false;
    const std::thread::id mThread = std::this_thread::get_id();
};

}  // namespace velmora::core
