// The platform's native dialogs of the main window, its opener, and the
// updater, restart and version services, reached through the shell's granted
// services. A cancelled file dialog answers null. The options and answers
// these services take and give on the wire are in types.ts.
import { openChannel, send } from './bridge';
import type { DialogKind, MessageButtons, OpenDialogOptions, SaveDialogOptions, UpdateCheckAnswer } from './types';

export interface MessageDialogOptions {
  title?: string;
  kind?: DialogKind;
  buttons?: MessageButtons;
}

export interface AskDialogOptions {
  title?: string;
  kind?: DialogKind;
  okLabel?: string;
  cancelLabel?: string;
}

/** The same object without its undefined values: to the type check an
 *  absent optional key and an undefined one are alike. */
function withoutUndefined<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, v]) => v !== undefined)) as T;
}

/** Resolves with the chosen path, or null when the user cancels. */
export async function openDialog(options: OpenDialogOptions = {}): Promise<string | null> {
  const answer = await send('plugin:dialog|open', {
    options: withoutUndefined({
      title: options.title,
      filters: options.filters,
      directory: options.directory ?? false,
      multiple: false,
    }),
  });
  // One path only, even if a platform hands back a list.
  if (Array.isArray(answer)) return answer[0] ?? null;
  return answer ?? null;
}

/** Resolves with the chosen path, or null when the user cancels. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  const answer = await send('plugin:dialog|save', {
    options: withoutUndefined({
      title: options.title,
      defaultPath: options.defaultPath,
      filters: options.filters,
    }),
  });
  return answer ?? null;
}

/** Resolves with the label of the button pressed. */
export function messageDialog(message: string, options: MessageDialogOptions = {}): Promise<string> {
  return send(
    'plugin:dialog|message',
    withoutUndefined({
      message,
      title: options.title,
      kind: options.kind,
      buttons: options.buttons,
    }),
  );
}

/** A yes/no question: true exactly when the OK button ("Yes" unless named
 *  otherwise) was pressed; closing the box counts as no. */
export async function askDialog(message: string, options: AskDialogOptions = {}): Promise<boolean> {
  const custom = options.okLabel !== undefined || options.cancelLabel !== undefined;
  const okLabel = options.okLabel ?? 'Yes';
  const buttons: MessageButtons = custom
    ? { ok: okLabel, cancel: options.cancelLabel ?? 'No' }
    : 'YesNo';
  const answer = await messageDialog(message, { title: options.title, kind: options.kind, buttons });
  return answer === okLabel;
}

/** Opens the file with the system's default application. */
export async function openPath(path: string): Promise<void> {
  await send('plugin:opener|open_path', { path });
}

/** Null when the running version is the newest; rejects with the updater's text. */
export function checkUpdate(): Promise<UpdateCheckAnswer | null> {
  return send('plugin:updater|check', {});
}

/** Downloads, verifies and installs the found update; `onEvent` receives the
 *  download's progress events. */
export function downloadAndInstallUpdate(rid: number, onEvent: (message: unknown) => void): Promise<null> {
  return send('plugin:updater|download_and_install', { rid, onEvent: openChannel(onEvent) });
}

/** The page is done with the handle (an update it no longer offers): the
 *  program drops what it keeps for it. */
export function releaseResource(rid: number): Promise<null> {
  return send('plugin:resources|close', { rid });
}

export function restartProgram(): Promise<null> {
  return send('plugin:process|restart', {});
}

/** The running program's version. */
export function appVersion(): Promise<string> {
  return send('plugin:app|version', {});
}
