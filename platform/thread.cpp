/*
 * Runs a body on a std::thread and tracks its end through a State that the object and the running
 * lambda share. The lambda's own reference keeps the mutex and flag alive after a detach. Join and
 * HasEnded read the flag under that mutex, so a wait can time out, which std::thread::join cannot
 * do.
 */
#include "platform/thread.h"

#include <chrono>
#include <system_error>

#include "platform/win_error.h"

namespace qvn {

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (HasEnded()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool Thread::Start(std::function<void()> body) {
  // state_ is never cleared, so an object starts one thread at most, even after a Join; a failed
  // start leaves it empty.
  if (state_) return false;
  auto state = std::make_shared<State>();
  try {
    thread_ = std::thread([state, body = std::move(body)]() mutable {
      body();
      body = nullptr;  // release what the body owns before reporting the end
      std::lock_guard<std::mutex> lock(state->mutex);
      state->ended = true;
      state->cv.notify_all();
    });
  } catch (const std::system_error&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  state_ = std::move(state);
  return true;
}

bool Thread::HasEnded() const {
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ended;
}

bool Thread::Join(uint32_t timeoutMs) {
  if (!state_) return true;
  {
    std::unique_lock<std::mutex> lock(state_->mutex);
    auto ended = [this] { return state_->ended; };
    if (timeoutMs == kInfinite) {
      state_->cv.wait(lock, ended);
    } else if (!state_->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended)) {
      return false;
    }
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace qvn
