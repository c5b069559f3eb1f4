// wx_app.h  Starting and ending wxWidgets on the process's main thread, which becomes the GUI
// thread, and running its event loop.
#ifndef QX_WX_APP_H
#define QX_WX_APP_H

namespace qx::wxapp {

// Starts wxWidgets; false (after wx has said why, e.g. no display) when it cannot.
bool Start(int &argc, char **argv);
// Runs the GUI event loop until Stop; calls carried over from other threads are served meanwhile.
void RunLoop();
// Ends RunLoop; callable from any thread.
void Stop();
// Shuts wxWidgets down after RunLoop has returned.
void End();

}  // namespace qx::wxapp

#endif
