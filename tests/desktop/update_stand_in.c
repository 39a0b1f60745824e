// The "new version" an update test installs: it notes that it ran and with
// which arguments, in the file named at build time.
#include <stdio.h>

int main(int argc, char** argv) {
  FILE* log = fopen(RAN_LOG, "w");
  if (log == NULL) return 1;
  fputs("new version ran:", log);
  for (int i = 1; i < argc; ++i) fprintf(log, " %s", argv[i]);
  fputc('\n', log);
  return fclose(log) == 0 ? 0 : 1;
}
