/*
 * Hands a job to a native thread through a pointer into the caller's frame. That frame outlives
 * the thread because the caller waits for it to end, which also makes the job's error readable
 * without a lock.
 */
#include "syntax/fresh_stack.h"

#include <exception>

#include "syntax/symbol.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace quillow {
namespace {

struct FreshStackJob {
  const std::function<void()>* work;
  SymbolTable* symbols;
  std::exception_ptr error;

  // An exception must not escape a thread's entry function, so it is kept for the caller to
  // rethrow.
  void run() noexcept {
    try {
      UseSymbolTable use(symbols);
      (*work)();
    } catch (...) {
      error = std::current_exception();
    }
  }
};

#ifdef _WIN32
DWORD WINAPI fresh_stack_entry(LPVOID job) {
  static_cast<FreshStackJob*>(job)->run();
  return 0;
}
#else
void* fresh_stack_entry(void* job) {
  static_cast<FreshStackJob*>(job)->run();
  return nullptr;
}
#endif

// Starts the thread and waits for it; false when it could not be started.
bool run_fresh_stack_thread(size_t bytes, FreshStackJob& job) {
#ifdef _WIN32
  // With this flag `bytes` sets the reserved stack size; without it, the size committed up front.
  HANDLE thread = CreateThread(nullptr, bytes, fresh_stack_entry, &job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
#else
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  // A size the system refuses, such as one below its minimum, stops here before any thread is
  // created.
  bool started = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                 pthread_create(&thread, &attr, fresh_stack_entry, &job) == 0;
  pthread_attr_destroy(&attr);
  // `thread` is set only when creation succeeded.
  if (started) pthread_join(thread, nullptr);
  return started;
#endif
}

}  // namespace

bool run_on_fresh_stack(size_t bytes, const std::function<void()>& work) {
  FreshStackJob job{&work, current_symbol_table(), nullptr};
  if (!run_fresh_stack_thread(bytes, job)) return false;
  if (job.error) std::rethrow_exception(job.error);
  return true;
}

}  // namespace quillow
