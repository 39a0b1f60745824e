// The previews on a screen of two pixels to a CSS pixel: each page is drawn
// on the screen's own pixels, not stretched from half as many.
import { describe, expect, it } from 'vitest';
import { Session, sharePageSession } from './harness';
import { distanceTo, expectFitted, layout, sameDrawing, shownAddress } from './previewSupport';
import { fresh, nav, seed, showDetail } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened), { deviceScaleFactor: 2 });

describe('at twice the pixels', () => {
  it('the detail and the templates screen draw their pages with twice as many pixels as CSS pixels', async () => {
    const page = await fresh(session);
    const receipt = await seed(session, { client_name: 'Farhan Qureshi', amount: 1200 });
    await showDetail(page, receipt.receipt_number);
    const detail = await layout(page);
    expect(detail.ratio).toBe(2);
    expectFitted(detail);
    expect(detail.sheets[0].pixels).toBeGreaterThan(1.9 * detail.sheets[0].width);
    expect(await distanceTo(page, await shownAddress(page))).toBeLessThanOrEqual(sameDrawing);

    await nav(page, 'Templates').click();
    const address = await shownAddress(page, 'Template preview');
    const templates = await layout(page, 'Template preview');
    expectFitted(templates);
    expect(templates.sheets[0].pixels).toBeGreaterThan(1.9 * templates.sheets[0].width);
    expect(await distanceTo(page, address, 'Template preview')).toBeLessThanOrEqual(sameDrawing);
  });
});
