/*
 * Program entry: hands the arguments to the shell's run and returns its result as the exit status.
 */
#include "shell/run.h"

int main(int argc, char** argv) {
  return quorvi::shell::run(argc, argv);
}
