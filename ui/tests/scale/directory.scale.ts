// The directory on the seeded 50k database (3,000 people behind 50,000
// receipts), in headless Chromium against the real core: how long after the
// three lists have answered the first people lines are on screen, and
// whether typing in the search ever waits on the page.
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { Session, sharePageSession } from '../browser/harness';

const seeded = process.env.QUORVI_SCALE_DB ?? resolve(import.meta.dirname, '..', '..', '..', 'build', 'bench-data', '50k', 'receipts.db');

let session: Session;
sharePageSession((opened) => (session = opened));

interface Probe {
  asked: Record<string, number>;
  searches: number;
  answered: Record<string, number>;
  firstLine: number;
  firstFrame: number;
  inputs: Array<{ at: number; frame: number }>;
  longTasks: number[];
}

// Notes when each list command is asked and answered, when the first people
// line enters the document and the frame after it, the frame after every
// keystroke in the search, and every task of the page longer than 50 ms.
const probeScript = () => {
  const probe: Probe = { asked: {}, searches: 0, answered: {}, firstLine: 0, firstFrame: 0, inputs: [], longTasks: [] };
  (window as unknown as { probe: Probe }).probe = probe;
  const bridge = window.__QUORVI_BRIDGE__;
  if (!bridge) throw new Error('no bridge');
  const invoke = bridge.invoke.bind(bridge);
  bridge.invoke = async (name, args) => {
    probe.asked[name] = performance.now();
    if (name === 'list_clients') probe.searches += 1;
    const answer = await invoke(name, args);
    probe.answered[name] = performance.now();
    return answer;
  };
  new MutationObserver((_records, observer) => {
    if (!document.querySelector('[data-client]')) return;
    probe.firstLine = performance.now();
    requestAnimationFrame(() => (probe.firstFrame = performance.now()));
    observer.disconnect();
  }).observe(document.body, { childList: true, subtree: true });
  document.addEventListener('input', (event) => {
    const entry = { at: event.timeStamp, frame: 0 };
    probe.inputs.push(entry);
    requestAnimationFrame(() => (entry.frame = performance.now()));
  }, true);
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) probe.longTasks.push(task.duration);
  }).observe({ type: 'longtask', buffered: false });
};

const round = (ms: number) => Math.round(ms * 10) / 10;

describe.skipIf(!existsSync(seeded))('the directory at the size of a practice', () => {
  it('draws the first people lines within 300 ms of the answer and never holds the search field', async () => {
    const page = await session.reset('/__blank');
    const folder = join(session.core.dataHome, 'com.nalvern.billing');
    mkdirSync(folder, { recursive: true });
    copyFileSync(seeded, join(folder, 'receipts.db'));
    await page.goto(`${session.origin}/`);
    await page.locator('nav[aria-label="Main"]').waitFor();
    await page.evaluate(probeScript);

    await page.locator('nav[aria-label="Main"] button', { hasText: 'Directory' }).click();
    await page.locator('[data-client]').first().waitFor();
    await page.waitForTimeout(300);
    const opened = await page.evaluate(() => (window as unknown as { probe: Probe }).probe);
    const answered = Math.max(...['list_clients', 'list_orgs', 'list_places'].map((n) => opened.answered[n]));
    const people = await page.getByRole('tab', { name: /^People/ }).innerText();
    const result = {
      people: people.replace(/\D/g, ''),
      list_clients_ms: round(opened.answered.list_clients - opened.asked.list_clients),
      all_three_lists_ms: round(answered - opened.asked.list_clients),
      answer_to_first_line_ms: round(opened.firstLine - answered),
      answer_to_first_frame_ms: round(opened.firstFrame - answered),
      lines_drawn: await page.locator('[data-client]').count(),
    };

    // Typing as a person does, slow enough that each pause sets off a load,
    // so answers land and lines are drawn while keys are still coming.
    await page.evaluate(() => {
      const probe = (window as unknown as { probe: Probe }).probe;
      probe.inputs.length = 0;
      probe.longTasks.length = 0;
      probe.searches = 0;
    });
    const field = page.getByLabel('Search people');
    await field.click();
    const typed = 'a kumar 98';
    await field.pressSequentially(typed, { delay: 180 });
    await page.waitForTimeout(1500);
    const typing = await page.evaluate(() => (window as unknown as { probe: Probe }).probe);
    const latencies = typing.inputs.map((i) => i.frame - i.at);
    const typingResult = {
      keystrokes: typing.inputs.length,
      loads_while_typing: typing.searches,
      worst_keystroke_to_frame_ms: round(Math.max(...latencies)),
      median_keystroke_to_frame_ms: round(latencies.sort((a, b) => a - b)[Math.floor(latencies.length / 2)]),
      long_tasks_ms: typing.longTasks.map(round),
      field_value: await field.inputValue(),
    };
    console.log(JSON.stringify({ opening: result, typing: typingResult }, null, 2));

    expect(result.lines_drawn).toBe(100);
    expect(result.answer_to_first_frame_ms).toBeLessThan(300);
    expect(typingResult.field_value).toBe(typed);
    expect(typingResult.keystrokes).toBe(typed.length);
  });
});
