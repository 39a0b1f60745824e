// Runs commands of the real core against the data folder of XDG_DATA_HOME.
//
//   quorvi-invoke NAME 'JSON-ARGS'   answer JSON on stdout, exit 0;
//                                    error text on stderr, exit 1
//   quorvi-invoke --stdio            one {"cmd":NAME,"args":{...}} per line in,
//                                    one {"ok":VALUE} or {"error":TEXT} per line
//                                    out, in order, flushed after each
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>

#include "commands/dispatch.h"

namespace {

quorvi::commands::Reply run_request(const quorvi::platform::App& app, const std::string& line) {
  quorvi::Json request;
  try {
    request = quorvi::parse_outside_json(line);
  } catch (const quorvi::JsonDepthError& e) {
    return quorvi::commands::Reply::failure(std::string("request is ") + e.what());
  } catch (const quorvi::Json::exception& e) {
    // Any reading failure, a number out of range (1e309) as well as bad syntax.
    return quorvi::commands::Reply::failure(std::string("request is not JSON: ") + e.what());
  }
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    return quorvi::commands::Reply::failure("request needs a string \"cmd\"");
  }
  quorvi::commands::CallBody body;
  if (auto args = request.find("args"); args != request.end()) body.object = std::move(*args);
  return quorvi::commands::invoke_command(app, request["cmd"].get<std::string>(), body);
}

int run_stdio(const quorvi::platform::App& app) {
  // A list of years of receipts would cross a pipe of the default size in
  // hundreds of turns of writer and reader. Refused where stdout is not a
  // pipe, which changes nothing.
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    // Whatever fails on the way, the caller gets an answer: a process that
    // ends with an abort would take every later request of the session with it.
    quorvi::commands::Reply reply =
        quorvi::commands::reply_of([&] { return run_request(app, line); });
    std::cout << quorvi::commands::reply_envelope(std::move(reply)) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const quorvi::platform::App app;
  if (argc == 2 && std::string(argv[1]) == "--stdio") return run_stdio(app);
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: quorvi-invoke NAME ['JSON-ARGS'] | quorvi-invoke --stdio\n";
    return 2;
  }
  const quorvi::commands::Reply reply =
      quorvi::commands::reply_of([&]() -> quorvi::commands::Reply {
        quorvi::commands::CallBody body;
        if (argc == 3) {
          try {
            body.object = quorvi::parse_outside_json(argv[2]);
          } catch (const quorvi::JsonDepthError& e) {
            return quorvi::commands::Reply::failure(std::string("arguments are ") + e.what());
          } catch (const quorvi::Json::exception& e) {
            return quorvi::commands::Reply::failure(std::string("arguments are not JSON: ") +
                                                    e.what());
          }
        }
        return quorvi::commands::invoke_command(app, argv[1], body);
      });
  if (!reply.ok) {
    std::cerr << reply.error << '\n';
    return 1;
  }
  quorvi::commands::write_reply_value(std::cout, reply);
  std::cout << '\n';
  return 0;
}
