// The bridge's own rule, which no core can show: whatever a bridge rejects
// with reaches the caller as an Error with the text.
import { afterEach, describe, expect, it } from 'vitest';
import { voidReceipt } from './index';

afterEach(() => {
  globalThis.__QUORVI_BRIDGE__ = undefined;
});

describe('failures', () => {
  it('turns a bridge that rejects with a bare string into an Error with that text', async () => {
    globalThis.__QUORVI_BRIDGE__ = {
      invoke: () => Promise.reject('Receipt not found'),
      channel: () => 0,
      deliver: () => undefined,
    };
    const failure = await voidReceipt('x').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('Receipt not found');
  });
});
