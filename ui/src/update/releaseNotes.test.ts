import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchReleaseNotes } from './updateHelpers';

const encoder = new TextEncoder();

/** A body streamed in chunks; `endless` keeps giving chunks until cancelled.
 *  `pulled` counts the bytes handed out, to show that reading stopped. */
function streamed(chunks: string[], endless = false) {
  const state = { pulled: 0, cancelled: false };
  let next = 0;
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (next < chunks.length || endless) {
        const bytes = encoder.encode(chunks[Math.min(next, chunks.length - 1)]);
        next += 1;
        state.pulled += bytes.byteLength;
        controller.enqueue(bytes);
      } else {
        controller.close();
      }
    },
    cancel() {
      state.cancelled = true;
    },
  });
  return { stream, state };
}

function serve(body: BodyInit | null, init: ResponseInit = {}) {
  const fetch = vi.fn(() => Promise.resolve(new Response(body, init)));
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

const MiB = 1 << 20;

describe('release notes of the installed version', () => {
  it('reads the version and the notes of the manifest, bypassing the cache', async () => {
    const fetch = serve(JSON.stringify({ version: '0.6.0', notes: 'Faster lists', pub_date: 'x' }));
    expect(await fetchReleaseNotes()).toEqual({ version: '0.6.0', notes: 'Faster lists' });
    expect(fetch).toHaveBeenCalledWith(expect.any(String), { cache: 'no-store' });
  });

  it.each<[string, () => BodyInit | null, ResponseInit?]>([
    ['a failed status', () => JSON.stringify({ version: '0.6.0', notes: 'n' }), { status: 404 }],
    ['a body that is not JSON', () => 'not json'],
    ['a body that is no object', () => '"0.6.0"'],
    ['a manifest over 1 MiB', () => JSON.stringify({ version: '0.6.0', notes: 'n'.repeat(MiB) })],
    ['an announced size over 1 MiB', () => '{"version":"0.6.0","notes":"n"}', { headers: { 'Content-Length': String(MiB + 1) } }],
    ['a manifest nested too deep', () => `{"version":"0.6.0","notes":"n","extra":${'['.repeat(150000)}${']'.repeat(150000)}}`],
  ])('%s gives no notes', async (_name, body, init) => {
    serve(body(), init);
    expect(await fetchReleaseNotes()).toBeNull();
  });

  it('a manifest of exactly 1 MiB is read', async () => {
    const head = '{"version":"0.6.0","notes":"';
    const text = head + 'n'.repeat(MiB - head.length - 2) + '"}';
    expect(encoder.encode(text).byteLength).toBe(MiB);
    serve(streamed([text.slice(0, 1000), text.slice(1000)]).stream);
    expect((await fetchReleaseNotes())?.notes.length).toBe(MiB - head.length - 2);
  });

  it('a manifest that never ends is read no further than 1 MiB and gives no notes', async () => {
    const { stream, state } = streamed(['{"version":"0.6.0","notes":"', 'n'.repeat(64 * 1024)], true);
    serve(stream);
    expect(await fetchReleaseNotes()).toBeNull();
    expect(state.cancelled).toBe(true);
    expect(state.pulled).toBeLessThan(MiB + 256 * 1024);
  });

  it('a fetch that fails gives no notes', async () => {
    vi.stubGlobal('fetch', vi.fn(() => Promise.reject(new TypeError('Load failed'))));
    expect(await fetchReleaseNotes()).toBeNull();
  });
});
