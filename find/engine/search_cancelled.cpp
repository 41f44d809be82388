// The storage of the process-wide stop word.
#include "find/engine/search_cancelled.h"

std::atomic<int> SearchCancelled{0};
