// wx_gui_thread.h  Carrying a call from another thread over to the GUI thread and waiting for it.
#ifndef QX_WX_GUI_THREAD_H
#define QX_WX_GUI_THREAD_H

#include <chrono>
#include <functional>
#include <optional>

namespace qx::wxgui {

// Marks the GUI thread's event loop as serving calls (set around the main loop); while it is not,
// calls from other threads run nothing and return false at once.
void SetServing(bool serving);
bool Serving();

// Runs fn on the GUI thread and waits until it has run; on the GUI thread itself fn runs at once.
// False when the GUI thread is not serving or did not start fn within the timeout (fn then never
// runs, so it may refer to the caller's locals).
bool Call(const std::function<void()> &fn,
          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Call for a result; fallback when the call did not run.
template <class T>
T Get(const std::function<T()> &fn, T fallback = T{}) {
  T result = fallback;
  Call([&] { result = fn(); });
  return result;
}

}  // namespace qx::wxgui

#endif
