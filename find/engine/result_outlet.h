// ResultOutlet: where a hit poster hands the FindResults it builds, so that
// building a find's rows never waits for another worker's rows. The hits of one
// worker's find reach the dialog as one uninterrupted group, posted with the
// display mutex held; but building a row (store reads, date formatting) costs
// far more than posting it, and a worker that waited for the mutex before
// building would leave its thread idle while another worker posts. So the outlet
// posts each result at once while it holds the mutex and queues it otherwise,
// trying the mutex without waiting now and then; when the poster is done, or
// the queue is full, it waits for the mutex and posts what it queued. The first worker to the mutex
// thus posts as it builds, with nothing queued; a later one builds ahead, and
// the rows it queues are the rows the dialog is about to own anyway.
//
//   ResultOutlet outlet(dialog, displayMutex);
//   for (const RecordHit& hit : level.hits) {
//     if (!outlet.Open()) break;
//     if (auto result = Build(hit)) outlet.Take(std::move(result));
//   }
//   outlet.Finish();
//
// No result is posted when taking the mutex does not return WAIT_OBJECT_0, nor
// once SearchCancelled is set with the mutex held; queued results that are not
// posted are freed. One outlet serves one find of one worker, on its thread.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "find/engine/dialog_sink.h"
#include "find/records/find_result.h"
#include "platform/types.h"

class ResultOutlet {
 public:
  // How many results are queued between two tries of the mutex.
  static constexpr std::size_t TryEvery = 64;
  // A queue this long waits for the mutex: a receiver that writes each row and
  // lets it go (the command line) would otherwise hold every worker's whole
  // find at once, megabytes per worker on a common word.
  static constexpr std::size_t QueueLimit = 32768;

  // Tries the mutex at once, so that a worker with no one ahead of it never queues.
  ResultOutlet(const DialogSink& dialog, HANDLE displayMutex);
  // Gives the mutex back if the outlet still holds it; frees whatever is still queued.
  ~ResultOutlet();
  ResultOutlet(const ResultOutlet&) = delete;
  ResultOutlet& operator=(const ResultOutlet&) = delete;

  // Whether results handed on can still become rows: false once the search is
  // stopped or the mutex could not be had. A poster stops building then.
  bool Open() const;

  // One built result: posted now while the mutex is held, queued until then,
  // freed when the outlet is closed.
  void Take(std::unique_ptr<FindResult> result);

  // The poster is done: waits for the mutex without time limit if it is not
  // held yet, then posts the queue in order (or frees it, when the wait failed or
  // the search was stopped), and gives the mutex back. Results taken afterwards
  // are freed.
  void Finish();

 private:
  enum class State {
    Queueing,  // the mutex is not held yet
    Posting,   // held: results go straight to the dialog
    Closed,    // nothing more becomes a row
  };

  // Waits for the mutex for up to `milliseconds`; on success posts the queue.
  void TryToHold(DWORD milliseconds);
  void PostQueue();
  void Close();
  void GiveBack();

  const DialogSink& dialog_;
  HANDLE displayMutex_;
  bool ownsMutex_ = false;
  State state_ = State::Queueing;
  std::vector<std::unique_ptr<FindResult>> queue_;
};
