#include "shell/services/services.h"

namespace quorvi::shell {

namespace {

class UpdaterService : public Service {
 public:
  std::string_view name() const override { return "updater"; }
  bool handle(const std::string&, const Json&, const CallPtr&) override { return false; }
};

}  // namespace

std::unique_ptr<Service> make_updater_service() {
  return std::make_unique<UpdaterService>();
}

}  // namespace quorvi::shell
