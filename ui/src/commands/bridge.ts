// The page's one road to the program: the shell (or a test) puts this object
// on the window before the script runs. Nothing outside the command layer may
// touch it, so every call the page makes is visible in this folder.
import type { CommandAnswer, CommandArgs, CommandName } from './table';

export interface QuorviBridge {
  /** Sends one command; resolves with the decoded answer or rejects with an
   *  Error whose message is the back end's text, unchanged. */
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  /** Registers a callback channel whose id goes into a platform call's args. */
  channel(callback: (message: unknown) => void): number;
  /** Called by the shell to hand a channel its next message. */
  deliver(id: number, message: unknown): void;
}

declare global {
  var __QUORVI_BRIDGE__: QuorviBridge | undefined;
}

function bridge(): QuorviBridge {
  const found = globalThis.__QUORVI_BRIDGE__;
  if (!found) throw new Error('The command bridge is not available');
  return found;
}

/** A failure's text is the user-facing text; a bridge that rejects with a
 *  bare string (or anything else) still reaches the caller as an Error. */
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === 'string' ? reason : String(reason));
}

/** The text a failed command or render rejected with, shown unchanged. */
export function errorText(reason: unknown): string {
  return asError(reason).message;
}

export async function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await bridge().invoke(name, args)) as T;
  } catch (reason) {
    throw asError(reason);
  }
}

/** A command of the table, with the arguments it reads and the answer it gives. */
export function send<Name extends CommandName>(name: Name, args: CommandArgs<Name>): Promise<CommandAnswer<Name>> {
  return invoke<CommandAnswer<Name>>(name, args);
}

export function openChannel(callback: (message: unknown) => void): number {
  return bridge().channel(callback);
}
