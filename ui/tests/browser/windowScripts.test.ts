// The window shows a client's name as typed in the scripts of India, though
// its own faces hold Latin letters only and this machine has no system font
// for them: the page's faces of those scripts draw it, fetched only for a
// screen that shows one of their letters, and a name written right to left
// keeps to its own place in the receipt's subtitle.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { servedPaths, sharePageSession, type Session } from './harness';
import { fresh, row, seed, showDetail, showList } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const cases = [
  { script: 'Latin', name: 'Meenakshi Raghavan', fetched: [] },
  { script: 'Tamil', name: 'சுப்பிரமணியம் கோபாலகிருஷ்ணன்', fetched: ['/fonts/NotoSansTamil-Regular.ttf'] },
  // WebKitGTK drops the second word of a right-to-left text whose spaces come
  // from another font: a name in the Arabic script takes them from its face.
  { script: 'Urdu', name: 'محمد عمران قریشی', fetched: ['/fonts/NotoNaskhArabic-Regular.ttf'], spacesFromFace: true },
];

/** The drawn width of `text` at `size` px in the page's own font stack, or
 *  with `file` given, in that font file alone (loaded under a name of its own). */
const widthIn = (page: Page, text: string, file?: string, size = 16) =>
  page.evaluate(
    async ([text, file, size]) => {
      let family = getComputedStyle(document.body).fontFamily;
      if (file !== undefined) {
        const face = new FontFace('Probe', `url(${file})`);
        document.fonts.add(await face.load());
        family = 'Probe';
      }
      const probe = document.createElement('span');
      probe.style.cssText = `position: absolute; white-space: pre; font: 400 ${size}px ${family}`;
      probe.textContent = text;
      document.body.append(probe);
      await document.fonts.load(`400 ${size}px ${family}`, text);
      const width = probe.getBoundingClientRect().width;
      probe.remove();
      return width;
    },
    [text, file, size] as const,
  );

describe("the window's faces for the scripts of India", () => {
  it.each(cases)('$script: drawn from its own face, fetched only when shown', async ({ name, fetched, spacesFromFace }) => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: name, service_description: 'GST Return filing fee', amount: 1500 });
    servedPaths.length = 0;
    await showList(page);
    await row(page, receipt.receipt_number).waitFor();
    await page.evaluate(() => document.fonts.ready.then(() => undefined));
    // The list draws the name in weight 400 only: that one file, and for a
    // name in Latin letters none at all.
    expect(servedPaths.filter((p) => p.startsWith('/fonts/'))).toEqual(fetched);

    // Each word is drawn by the page's stack exactly as by that file alone
    // (the boxes of a missing font measure otherwise).
    for (const word of fetched.length === 0 ? [] : name.split(' ')) {
      expect(await widthIn(page, word), word).toBeCloseTo(await widthIn(page, word, fetched[0]), 1);
    }

    if (spacesFromFace) {
      const cell = row(page, receipt.receipt_number).locator('bdi');
      const [width, size] = await cell.evaluate((e) => [e.getBoundingClientRect().width, parseFloat(getComputedStyle(e).fontSize)]);
      expect(width, 'the whole name, spaces too, as the file alone draws it').toBeCloseTo(await widthIn(page, name, fetched[0], size), 1);
    }

    // The subtitle reads name, amount, mode, date from the left, and the
    // amount keeps its own order ("₹1,500.00", never "1,500.00₹").
    await showDetail(page, receipt.receipt_number);
    const order = await page.getByTestId('receipt-summary').evaluate((summary, name) => {
      const box = (node: Node, from: number, to: number) => {
        const range = document.createRange();
        range.setStart(node, from);
        range.setEnd(node, to);
        return range.getBoundingClientRect();
      };
      const walk = document.createTreeWalker(summary, NodeFilter.SHOW_TEXT);
      let named: Text | null = null;
      while (walk.nextNode()) if ((walk.currentNode as Text).data.includes(name)) named = walk.currentNode as Text;
      const amount = summary.querySelector(':scope > span')?.firstChild as Text;
      return {
        nameRight: named === null ? Number.NaN : box(named, named.data.indexOf(name), named.data.indexOf(name) + name.length).right,
        amountLeft: box(amount, 0, amount.length).left,
        rupee: box(amount, 0, 1).left,
        lastDigit: box(amount, amount.length - 1, amount.length).left,
      };
    }, name);
    expect(order.nameRight, 'the name ends before the amount').toBeLessThanOrEqual(order.amountLeft);
    expect(order.rupee, 'the rupee sign before the digits').toBeLessThan(order.lastDigit);
  });
});
