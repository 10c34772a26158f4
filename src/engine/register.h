// Registration of the render engine with the application shell at start-up: the shell then
// declares the media server's panel kind with all the others.
#pragma once

namespace orv {

void RegisterEngine();

}  // namespace orv
