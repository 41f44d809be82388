// This process's side of the cross-process window service: it publishes the
// list of top-level windows and answers requests on its socket, from a thread
// of its own, after checking the peer (same user) and every field.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace quorix::windows::remote {

class RemoteEndpoint {
 public:
  static RemoteEndpoint& Instance();
  ~RemoteEndpoint();

  // Rewrites the list file; starts listening with the first window.
  void Publish();

 private:
  RemoteEndpoint() = default;
  bool StartListening();
  void Serve();
  void Answer(int connection);

  std::mutex mutex_;
  std::thread thread_;
  int listener_ = -1;
  int stopSignal_[2] = {-1, -1};
  bool listening_ = false;
  bool published_ = false;
};

}  // namespace quorix::windows::remote
