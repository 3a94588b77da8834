// Process-wide pointers that every layer above the window reaches: the one App (set by
// App::init) and the render window (set by the entry point). Defined here, below the
// libraries that read them, so effects and their tests link without the application library.
#include "app/App.h"
#include "app/window/RenderWindow.h"

App* theApp = nullptr;
RenderWindow* theRenderWindow = nullptr;
