// The headless display: the device screen exists only in memory (the composed
// frame, readable as pixels and PNG snapshots); input comes from the synthetic
// input calls, which enter through Inject like real input.
#include "display_factories.h"

namespace quorix::display {
namespace {

class HeadlessBackend final : public DisplayBackend {
 public:
  const char* Name() const override { return "headless"; }
  // The composed frame already is the screen in memory; nothing more to show.
  void Present(const FrameView&) override {}
  void Raise() override {}
};

}  // namespace

std::unique_ptr<DisplayBackend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace quorix::display
