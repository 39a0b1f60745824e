/*
 * Keeps the shell's resources by rising ids from a counter; looking up an unknown or closed id
 * gives null, and closing one reports false.
 */
#include "shell/shell.h"

namespace quorvi::shell {

long long Shell::add_resource(std::shared_ptr<void> resource) {
  const long long rid = next_rid_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<void> Shell::resource(long long rid) const {
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

bool Shell::close_resource(long long rid) {
  return resources_.erase(rid) > 0;
}

}  // namespace quorvi::shell
