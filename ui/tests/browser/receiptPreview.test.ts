// The previews of the receipt detail and the templates screen, drawn by the
// page on canvases, against the real core: the receipt's own pixels (held
// against poppler's drawing of the same PDF), fitted to the box's width and
// sharp at the screen's scale, the waiting text, a failed render that keeps
// the last picture, and screenshots at the window's two sizes.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectShot, Session, sharePageSession, shootScreen } from './harness';
import {
  addressBytes,
  cellDistance,
  distanceTo,
  drawnCells,
  expectFitted,
  inkShare,
  layout,
  markShown,
  popplerCells,
  previewBox,
  previewState,
  sameDrawing,
  shownAddress,
  type PreviewLabel,
} from './previewSupport';
import { fresh, nav, ok, row, seed, showDetail, showList } from './receiptsSupport';
import { deferred, interceptCommand } from './settingsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

const twoTemplates = (broken: Record<string, unknown>) =>
  ok(session, 'set_setting', {
    key: 'pdf_templates',
    value: JSON.stringify([{ id: 'default', name: 'Classic' }, { id: 'broken', name: 'Broken', ...broken }]),
  });

describe("the receipt detail's preview", () => {
  it("draws the receipt's page on a canvas fitted to the box, with nothing else in the box, scrolling down the page", async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Meenakshi Raghavan', amount: 25000.5, payment_mode: 'UPI' });
    await showDetail(page, receipt.receipt_number);
    const paid = await shownAddress(page);

    expect(await page.locator('iframe').count()).toBe(0);
    const drawn = await layout(page);
    expect(drawn.holders).toBe(1);
    expect(drawn.others).toBe(0);
    expect(drawn.sheets).toHaveLength(1);
    expect(drawn.background).toBe('rgb(58, 63, 61)');
    expectFitted(drawn);
    // An A4 page as wide as the box is taller than it: the box scrolls.
    expect(drawn.scrollHeight).toBeGreaterThan(drawn.clientHeight);

    expect(inkShare(await drawnCells(page))).toBeGreaterThan(0.03);
    expect(await distanceTo(page, paid)).toBeLessThanOrEqual(sameDrawing);

    // Marked unpaid, the box draws the new document, which differs from the
    // paid one where the stamp stands.
    const paidBytes = await addressBytes(page, paid);
    await markShown(page);
    await button(page, 'Mark unpaid').click();
    const unpaid = await shownAddress(page);
    expect(await distanceTo(page, unpaid)).toBeLessThanOrEqual(sameDrawing);
    const cells = await drawnCells(page);
    expect(cellDistance(cells, popplerCells(paidBytes, cells))).toBeGreaterThan(sameDrawing + 4);

    // The window made narrower: the page is drawn again to the narrower box.
    try {
      await page.setViewportSize({ width: 980, height: 640 });
      await expect.poll(async () => (await layout(page)).sheets[0].pixels).toBeLessThan(drawn.sheets[0].pixels - 100);
      expectFitted(await layout(page));
      expect(await distanceTo(page, unpaid)).toBeLessThanOrEqual(sameDrawing);
    } finally {
      await page.setViewportSize({ width: 1240, height: 800 });
    }
  });

  it('reads "Rendering preview…" until the first picture is drawn', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    // The document waits for the returning-client lookup.
    const lookup = deferred<{ ok: unknown }>();
    interceptCommand(session, 'client_autofill', () => lookup.promise);
    await showList(page);
    await row(page, receipt.receipt_number).click();
    await page.getByRole('heading', { name: receipt.receipt_number }).waitFor();

    const box = previewBox(page);
    await expect.poll(() => box.innerText()).toBe('Rendering preview…');
    expect(await box.locator('canvas').count()).toBe(0);
    const [text, area] = await Promise.all([box.getByText('Rendering preview…').boundingBox(), box.boundingBox()]);
    if (!text || !area) throw new Error('no waiting text or box');
    // Centred in the box.
    expect(Math.abs(text.x + text.width / 2 - (area.x + area.width / 2))).toBeLessThanOrEqual(2);
    expect(Math.abs(text.y + text.height / 2 - (area.y + area.height / 2))).toBeLessThanOrEqual(2);
    await expectShot(page, await shootScreen(page, 'preview-detail-waiting-light'), 'light', box);

    lookup.resolve({ ok: { client: null, last_receipt: null } });
    await shownAddress(page);
    expect(await box.innerText()).toBe('');
  });

  it('keeps the last picture when a render fails, and draws the next one that works', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    // A stored template whose footer is no text cannot be laid out.
    await twoTemplates({ footerText: { line: 'With thanks' } });
    await showDetail(page, receipt.receipt_number);
    const shown = await markShown(page);
    const before = await drawnCells(page);

    await page.getByLabel('Receipt template').selectOption('broken');
    await expect.poll(() => session.consoleErrors.length).toBeGreaterThan(0);
    await page.waitForTimeout(300);
    expect(await previewState(page)).toEqual({ busy: 'false', canvases: 1, fresh: false, live: [shown], waiting: false });
    expect(cellDistance(await drawnCells(page), before)).toBe(0);
    expect(await distanceTo(page, shown)).toBeLessThanOrEqual(sameDrawing);

    await page.getByLabel('Receipt template').selectOption('default');
    expect(await distanceTo(page, await shownAddress(page))).toBeLessThanOrEqual(sameDrawing);
  });
});

describe("the templates screen's preview", () => {
  const showTemplates = async (page: Page) => {
    await nav(page, 'Templates').click();
    await page.getByRole('heading', { name: 'Templates' }).waitFor();
    return shownAddress(page, 'Template preview');
  };

  it('draws the template as edited in a box of its own name, fitted like the detail\'s', async () => {
    const page = await fresh(session);
    const address = await showTemplates(page);
    expect(await page.locator('iframe').count()).toBe(0);
    expect(await previewBox(page, 'Receipt preview').count()).toBe(0);
    const drawn = await layout(page, 'Template preview');
    expect([drawn.holders, drawn.others, drawn.sheets.length]).toEqual([1, 0, 1]);
    expect(drawn.background).toBe('rgb(58, 63, 61)');
    expectFitted(drawn);
    expect(await distanceTo(page, address, 'Template preview')).toBeLessThanOrEqual(sameDrawing);

    await markShown(page, 'Template preview');
    await page.getByText('Bank details box', { exact: true }).click();
    expect(await distanceTo(page, await shownAddress(page, 'Template preview'), 'Template preview')).toBeLessThanOrEqual(sameDrawing);
  });

  it('keeps the last picture when a render fails', async () => {
    const page = await fresh(session);
    await ok(session, 'set_setting', {
      key: 'pdf_templates',
      value: JSON.stringify([{ id: 'odd', name: 'Odd', footerText: { line: 'With thanks' }, show: { footer: false } }]),
    });
    const shown = await showTemplates(page);
    await markShown(page, 'Template preview');
    const before = await drawnCells(page, 'Template preview');

    // The footer strip would print the footer, which is no text.
    await page.getByText('Footer strip', { exact: true }).click();
    await expect.poll(() => session.consoleErrors.length).toBeGreaterThan(0);
    await page.waitForTimeout(300);
    expect(await previewState(page, 'Template preview')).toEqual({ busy: 'false', canvases: 1, fresh: false, live: [shown], waiting: false });
    expect(cellDistance(await drawnCells(page, 'Template preview'), before)).toBe(0);
  });
});

describe('screenshots', () => {
  const sizes = [
    { width: 1240, height: 800 },
    { width: 980, height: 640 },
  ];

  const shoot = async (page: Page, name: string, theme: 'light' | 'dark', label: PreviewLabel) => {
    const png = await shootScreen(page, name);
    await expectShot(page, png, theme, previewBox(page, label));
    expectFitted(await layout(page, label));
  };

  it.each(sizes)('the detail and the templates screen at $width × $height, light and dark', async ({ width, height }) => {
    const page = await fresh(session);
    try {
      await page.setViewportSize({ width, height });
      const receipt = await seed(session, { client_name: 'Sri Sarada Degree College', client_contact: 'TAN: HYDS04217C', amount: 125000, payment_mode: 'Bank Transfer' });
      await showDetail(page, receipt.receipt_number);
      for (const theme of ['light', 'dark'] as const) {
        if (theme === 'dark') await page.getByRole('button', { name: /Go Dark/ }).click();
        await shoot(page, `preview-detail-${width}-${theme}`, theme, 'Receipt preview');
      }
      await nav(page, 'Templates').click();
      await shownAddress(page, 'Template preview');
      await shoot(page, `preview-templates-${width}-dark`, 'dark', 'Template preview');
      await page.getByRole('button', { name: /Go Light/ }).click();
      await shoot(page, `preview-templates-${width}-light`, 'light', 'Template preview');
    } finally {
      await page.setViewportSize({ width: 1240, height: 800 });
    }
  });
});
