/** The text a failed command or render rejected with, shown unchanged. */
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}
