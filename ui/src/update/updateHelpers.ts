// The page's side of the self-updater: the shell's updater, restart and
// version services, the skipped version, and the release notes of the
// installed version read straight from the manifest.
import { checkUpdate, downloadAndInstallUpdate, releaseResource, restartProgram } from '../commands';
import { updateEndpointUrl } from './endpoint';
import { startTally, tallyDownload, type DownloadEvent } from './progress';

/** The updater's handle of one found update. */
export interface UpdateHandle {
  rid: number;
}

export interface UpdateInfo {
  version: string;
  /** "" when the manifest has none. */
  notes: string;
  update: UpdateHandle;
}

export interface ReleaseNotes {
  version: string;
  notes: string;
}

export const skipVersionKey = 'skipUpdateVersion';

/** Null when the running version is the newest. A failure is thrown only
 *  when asked for; the quiet check wants none. */
export async function checkForUpdate(throwErrors = false): Promise<UpdateInfo | null> {
  try {
    const answer = await checkUpdate();
    if (!answer) return null;
    return { version: answer.version, notes: answer.body ?? '', update: { rid: answer.rid } };
  } catch (reason) {
    if (throwErrors) throw reason;
    return null;
  }
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function isVersionSkipped(version: string): boolean {
  return storage()?.getItem(skipVersionKey) === version;
}

export function skipVersion(version: string): void {
  try {
    storage()?.setItem(skipVersionKey, version);
  } catch {
    // Not kept: the card simply shows again next time.
  }
}

/** Downloads, verifies and installs, reporting percentages (-1: size unknown),
 *  then restarts into the new version. Rejects with the updater's text. */
export async function installUpdate(info: UpdateInfo, onProgress: (percent: number) => void): Promise<void> {
  let tally = startTally();
  await downloadAndInstallUpdate(info.update.rid, (message) => {
    const step = tallyDownload(tally, message as DownloadEvent);
    tally = step.tally;
    if (step.percent !== undefined) onProgress(step.percent);
  });
  await restartProgram();
}

/** The update is no longer offered: the program lets it go. */
export async function releaseUpdate(info: UpdateInfo): Promise<void> {
  await releaseResource(info.update.rid);
}

const asText = (value: unknown): string => (value === undefined || value === null ? '' : String(value));

/** The updater's own cap on the manifest, kept by the page's read too. */
export const maxManifestBytes = 1 << 20;
/** Deeper JSON is refused, as the program refuses it. */
const maxManifestDepth = 64;

/** The body's text, or null past `cap` bytes: read chunk by chunk, so that a
 *  body that never ends is let go at the cap. */
async function cappedText(response: Response, cap: number): Promise<string | null> {
  const announced = Number(response.headers.get('Content-Length') ?? '');
  if (announced > cap) {
    await response.body?.cancel();
    return null;
  }
  if (!response.body) return '';
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > cap) {
      await reader.cancel();
      return null;
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return new TextDecoder().decode(bytes);
}

/** True when arrays and objects nest deeper than `max` (brackets inside
 *  texts aside); checked before the text is parsed. */
function nestsDeeper(text: string, max: number): boolean {
  let depth = 0;
  let inText = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inText) {
      if (c === 0x5c) i += 1;
      else if (c === 0x22) inText = false;
    } else if (c === 0x22) {
      inText = true;
    } else if (c === 0x5b || c === 0x7b) {
      depth += 1;
      if (depth > max) return true;
    } else if ((c === 0x5d || c === 0x7d) && depth > 0) {
      depth -= 1;
    }
  }
  return false;
}

/** The manifest's version and notes, or null on any failure (an oversized or
 *  too deeply nested manifest too). */
export async function fetchReleaseNotes(): Promise<ReleaseNotes | null> {
  try {
    const response = await fetch(updateEndpointUrl, { cache: 'no-store' });
    if (!response.ok) return null;
    const text = await cappedText(response, maxManifestBytes);
    if (text === null || nestsDeeper(text, maxManifestDepth)) return null;
    const body: unknown = JSON.parse(text);
    if (typeof body !== 'object' || body === null) return null;
    const record = body as Record<string, unknown>;
    return { version: asText(record.version), notes: asText(record.notes) };
  } catch {
    return null;
  }
}
