import { readFileSync } from 'node:fs';

/** The update manifest's URL, one build setting of the whole program
 *  (QUORVI_UPDATER_ENDPOINT): the CMake build hands it in, a page built alone
 *  takes the default that config/CMakeLists.txt gives it. */
export function updaterEndpoint(): string {
  const given = process.env.QUORVI_UPDATER_ENDPOINT;
  if (given) return given;
  const cmake = readFileSync(new URL('../../config/CMakeLists.txt', import.meta.url), 'utf8');
  const found = /set\(QUORVI_UPDATER_ENDPOINT\s+"([^"]+)"/.exec(cmake);
  if (!found?.[1]) throw new Error('config/CMakeLists.txt sets no QUORVI_UPDATER_ENDPOINT');
  return found[1];
}

/** The build-time constants the page's modules read. */
export const pageDefines = {
  __QUORVI_UPDATER_ENDPOINT__: JSON.stringify(updaterEndpoint()),
};
