import { describe, expect, it } from 'vitest';
import { installFakeBridge, type Handlers } from '../../testing/fakeBridge';
import { startDashboardLoads, takeDashboardLoads } from './startLoads';

// Only which answer reaches which load matters here, not the records' fields.
const answers = {
  get_stats: () => ({ total_receipts: 7 }),
  get_reminders: () => ({ unpaid: [] }),
  get_setting: () => JSON.stringify({ name: 'Rede Zir' }),
  list_receipts: () => [{ id: 'r1' }],
} as unknown as Handlers;
const order = ['get_stats', 'get_reminders', 'get_setting', 'list_receipts'];

describe('the dashboard loads begun at start', () => {
  it('are taken by the first dashboard without asking again; the next dashboard asks anew', async () => {
    const bridge = installFakeBridge(answers);
    await startDashboardLoads();
    expect(bridge.calls.map((c) => c.name)).toEqual(order);

    const first = takeDashboardLoads();
    expect(bridge.calls).toHaveLength(4);
    expect(await first.stats).toEqual({ total_receipts: 7 });
    expect((await first.profile).name).toBe('Rede Zir');
    expect(await first.receipts).toEqual([{ id: 'r1' }]);

    const next = takeDashboardLoads();
    await next.receipts;
    expect(bridge.calls.map((c) => c.name)).toEqual([...order, ...order]);
  });

  it('keep a failure for the dashboard that takes them, with the back end text', async () => {
    const unhandled: unknown[] = [];
    const note = (reason: unknown) => unhandled.push(reason);
    process.on('unhandledRejection', note);
    try {
      installFakeBridge({
        ...answers,
        get_stats: () => {
          throw new Error('database disk image is malformed');
        },
      });
      await startDashboardLoads();
      await new Promise((done) => setTimeout(done, 10));
      expect(unhandled).toEqual([]);
      await expect(takeDashboardLoads().stats).rejects.toThrow('database disk image is malformed');
    } finally {
      process.off('unhandledRejection', note);
    }
  });
});
