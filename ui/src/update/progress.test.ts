import { describe, expect, it } from 'vitest';
import { progressText, progressWidth, startTally, tallyDownload, type DownloadEvent } from './progress';

/** Every percentage reported for a run of events, in order. */
function reported(events: DownloadEvent[]): number[] {
  let tally = startTally();
  const out: number[] = [];
  for (const event of events) {
    const step = tallyDownload(tally, event);
    tally = step.tally;
    if (step.percent !== undefined) out.push(step.percent);
  }
  return out;
}

const started = (contentLength?: number | null): DownloadEvent => ({
  event: 'Started',
  data: contentLength === undefined ? {} : { contentLength },
});
const chunk = (chunkLength: number): DownloadEvent => ({ event: 'Progress', data: { chunkLength } });
const finished: DownloadEvent = { event: 'Finished' };

describe('download progress', () => {
  it.each<[string, DownloadEvent[], number[]]>([
    ['announced size, even chunks', [started(400), chunk(100), chunk(100), chunk(200), finished], [25, 50, 100, 100]],
    ['halves round upwards, others to the nearest', [started(200), chunk(1), chunk(2), chunk(96)], [1, 2, 50]],
    ['just below a whole stays below', [started(1000), chunk(4)], [0]],
    ['no size announced: unknown until finished', [started(), chunk(500), chunk(500), finished], [-1, -1, 100]],
    ['a null size counts as none', [started(null), chunk(10), finished], [-1, 100]],
    ['a zero size counts as none', [started(0), chunk(10)], [-1]],
    ['chunks past the size stop at 100', [started(100), chunk(80), chunk(80), chunk(80), finished], [80, 100, 100, 100]],
    ['Started itself reports nothing', [started(100)], []],
  ])('%s', (_name, events, expected) => {
    expect(reported(events)).toEqual(expected);
  });
});

// Exact halves whose floating-point quotient falls just below the half.
describe('progress percentage in whole numbers', () => {
  it.each<[number, number, number]>([
    [23, 40, 58],
    [29, 200, 15],
    [1, 8, 13],
    [7, 40, 18],
    [1, 3, 33],
    [2, 3, 67],
    [199, 200, 100],
    [1, 201, 0],
    [0, 10, 0],
    [10, 10, 100],
    [15, 10, 100],
    [1, 2 ** 52, 0],
    [2 ** 51, 2 ** 52, 50],
  ])('%d of %d is %d', (done, total, percent) => {
    expect(reported([started(total), chunk(done)])).toEqual([percent]);
  });
});

describe('progress bar', () => {
  it.each<[number, string, string]>([
    [-1, '40%', 'Downloading update…'],
    [0, '0%', 'Downloading update…'],
    [99, '99%', 'Downloading update…'],
    [100, '100%', 'Restarting…'],
    [130, '100%', 'Restarting…'],
  ])('%d%% fills %s and reads %s', (percent, width, text) => {
    expect(progressWidth(percent)).toBe(width);
    expect(progressText(percent)).toBe(text);
  });
});
