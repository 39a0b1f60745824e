// plugin:process|restart: answers, then ends the event loop; run() starts
// the program anew once the loop has stopped. Exiting is not offered.
#include "shell/services/services.h"

namespace quorvi::shell {

namespace {

class ProcessService : public Service {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(const std::string& command, const Json&, const CallPtr& call) override {
    if (command != "restart") return false;
    call->ok(nullptr);
    Shell* shell = &call->shell();
    post_to_main([shell] { shell->quit(true); });
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> make_process_service() {
  return std::make_unique<ProcessService>();
}

}  // namespace quorvi::shell
