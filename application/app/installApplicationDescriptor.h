// Hands the application's shipped descriptor to the host's native
// application, as the host does when it starts a packaged application; the
// framework reads its depth-and-stencil setting from there.
//
//   app::installApplicationDescriptor();
//   velmora::native::runner::runApplication(argc, argv, app::Main::classObject());
#pragma once

namespace app {

void installApplicationDescriptor();

}  // namespace app
