// Programs started for the user that nobody waits for (an opened link): the
// result file of each goes once the program has ended, or with the watch,
// whichever comes first. The threads that wait are the watch's own and end
// with it, at once.
#pragma once

#include <list>
#include <mutex>

#include "io/handle.hpp"
#include "io/process_result_pipe.hpp"

namespace norvane {

class ProcessWatch {
 public:
  ProcessWatch();
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // Takes the process and its result file. Where no thread can be started,
  // the file waits for the watch's end.
  void watch(OwnedHandle process, ProcessResultPipe pipe);

 private:
  struct Watched;
  OwnedHandle stop_;
  std::mutex lock_;
  std::list<Watched> watched_;
};

}  // namespace norvane
