// The receipt form in the built page against the real core: the returning
// client's autofill and its panel, "Clear", the service list, the amount
// rule, the back end's errors and the edit mode's client link.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { suggestionLimit } from '../../src/screens/receipt-form/suggestions';
import { Session, sharePageSession, typeInPage } from './harness';
import { fresh, ok, seed, sent, showDetail, stored } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};

const panel = (page: Page) => page.getByTestId('returning-client');
const field = (page: Page, label: string) => page.getByLabel(label, { exact: false });
const service = (page: Page) => page.locator('select').first();
const lookups = () => sent(session, 'client_autofill');

/** The client name typed as a person would, so the 250 ms wait sees each key. */
const typeName = (page: Page, text: string, gap = 60) => typeInPage(page, 'input[list="known-clients"]', text, gap);

/** A returning client with a PAN, an organisation and a place, whose last
 *  receipt was a UPI payment with a contact on the receipt only. */
async function returningClient(): Promise<{ clientId: string }> {
  const orgId = await ok<string>(session, 'save_org', { input: { id: null, name: 'Raghavan & Sons', contact: '', notes: '' } });
  const placeId = await ok<string>(session, 'save_place', { input: { id: null, name: 'Mylapore', org_id: orgId, notes: '' } });
  const clientId = await ok<string>(session, 'save_client', {
    input: { id: null, name: 'Meenakshi Raghavan', contact: '', pan: 'ABCPM1234K', notes: '', org_id: orgId, place_id: placeId },
  });
  await seed(session, { client_name: 'Meenakshi Raghavan', client_contact: '98450 12345', amount: 2500, payment_mode: 'UPI', date: '2026-10-05', service_description: 'GST Return filing fee' });
  return { clientId };
}

async function openForm(): Promise<Page> {
  const page = session.page;
  const asked = sent(session, 'list_clients').length;
  await page.locator('aside').getByRole('button', { name: 'New Receipt' }).click();
  await page.getByRole('heading', { name: 'New receipt' }).waitFor();
  // The known names are asked for with the form's first load.
  await expect.poll(() => sent(session, 'list_clients').length).toBeGreaterThan(asked);
  return page;
}

/** The values the client-name field suggests now. */
const suggestions = (page: Page) => page.locator('#known-clients option').evaluateAll((options) => options.map((o) => (o as HTMLOptionElement).value));

describe('suggestions', () => {
  it('offers the known names holding what is typed, in the order answered, a screenful at most, none before the first key', async () => {
    await fresh(session);
    for (let i = 1; i <= 40; i += 1) {
      await ok(session, 'save_client', { input: { id: null, name: `Iyer ${String(i).padStart(2, '0')}`, contact: '', pan: '', notes: '', org_id: null, place_id: null } });
    }
    await ok(session, 'save_client', { input: { id: null, name: 'Meenakshi Raghavan', contact: '', pan: '', notes: '', org_id: null, place_id: null } });
    const page = await openForm();
    await page.waitForTimeout(300);
    expect(await suggestions(page)).toEqual([]);

    await typeName(page, 'RAGH');
    await expect.poll(() => suggestions(page)).toEqual(['Meenakshi Raghavan']);
    await field(page, 'Client name').fill('iyer');
    await expect.poll(() => suggestions(page)).toEqual(Array.from({ length: suggestionLimit }, (_, i) => `Iyer ${String(i + 1).padStart(2, '0')}`));
    // Every person stays reachable by typing more of the name.
    await field(page, 'Client name').fill('iyer 4');
    await expect.poll(() => suggestions(page)).toEqual(['Iyer 40']);
    await field(page, 'Client name').fill('');
    await expect.poll(() => suggestions(page)).toEqual([]);
  });
});

describe('suggestions of a name that arrives filled', () => {
  it('in edit and repeat mode offers none until the user types in the field, then the names holding what is typed', async () => {
    const page = await fresh(session);
    await returningClient();
    await ok(session, 'save_client', { input: { id: null, name: 'Meenakshi Iyer', contact: '', pan: '', notes: '', org_id: null, place_id: null } });
    const [receipt] = await stored(session);
    for (const action of ['Edit', 'Duplicate']) {
      await showDetail(page, receipt.receipt_number);
      const asked = sent(session, 'list_clients').length;
      await page.getByRole('button', { name: action, exact: true }).click();
      await page.getByRole('heading', { name: action === 'Edit' ? 'Edit RCP-0001' : 'Repeat receipt' }).waitFor();
      // The known names have come, and the field holds one of them.
      await expect.poll(() => sent(session, 'list_clients').length).toBeGreaterThan(asked);
      await page.waitForTimeout(300);
      expect(await field(page, 'Client name').inputValue(), action).toBe('Meenakshi Raghavan');
      expect(await suggestions(page), action).toEqual([]);

      await field(page, 'Client name').press('Backspace');
      await expect.poll(() => suggestions(page), { message: action }).toEqual(['Meenakshi Raghavan']);
      await field(page, 'Client name').fill('Meenakshi');
      await expect.poll(() => suggestions(page), { message: action }).toEqual(['Meenakshi Iyer', 'Meenakshi Raghavan']);
      await page.getByRole('button', { name: 'Cancel' }).click();
    }
  });
});

describe('returning client', () => {
  it('looks a known name up once, 250 ms after the last keystroke, and fills the last receipt', async () => {
    await fresh(session);
    const { clientId } = await returningClient();
    const page = await openForm();
    await field(page, 'Payment status').selectOption('unpaid');
    await typeName(page, '  MEENAKSHI raghavan ');
    await panel(page).waitFor();
    expect(lookups().map((c) => c.args)).toEqual([{ name: 'MEENAKSHI raghavan' }]);

    expect((await panel(page).innerText()).replace(/\s+/g, ' ')).toBe(
      'Returning client — 1 receipt · ₹2,500 total · last 05-Oct-2026 ABCPM1234K RAGHAVAN & SONS MYLAPORE Details filled from RCP-0001 — edit anything. Clear',
    );
    expect(await field(page, 'Client contact').inputValue()).toBe('98450 12345');
    expect(await service(page).inputValue()).toBe('GST Return filing fee');
    expect(await field(page, 'Amount (₹)').inputValue()).toBe('2500');
    expect(await field(page, 'Payment mode').inputValue()).toBe('UPI');
    // Never changed by the autofill.
    expect(await field(page, 'Payment status').inputValue()).toBe('unpaid');
    expect(await field(page, 'Date').inputValue()).toBe(today().split('-').reverse().join('/'));
    expect(await field(page, 'Client name').inputValue()).toBe('  MEENAKSHI raghavan ');

    await page.getByRole('button', { name: 'Generate Receipt' }).click();
    await page.getByRole('heading', { name: 'RCP-0002' }).waitFor();
    expect(sent(session, 'create_receipt')[0].args.input).toMatchObject({ client_id: clientId, client_name: '  MEENAKSHI raghavan ', paid: false });
  });

  it('keeps a typed contact when the person has none; a person with a contact replaces it', async () => {
    await fresh(session);
    await returningClient();
    await ok(session, 'save_client', { input: { id: null, name: 'Farhan Qureshi', contact: 'farhan@example.in', pan: '', notes: '', org_id: null, place_id: null } });
    const page = await openForm();
    await field(page, 'Client contact').fill('typed@example.in');
    await typeName(page, 'Meenakshi Raghavan');
    await panel(page).waitFor();
    expect(await field(page, 'Client contact').inputValue()).toBe('typed@example.in');

    await field(page, 'Client name').fill('');
    await typeName(page, 'Farhan Qureshi');
    await expect.poll(() => field(page, 'Client contact').inputValue()).toBe('farhan@example.in');
    // A person without receipts: the panel names no counts and no last receipt.
    expect((await panel(page).innerText()).replace(/\s+/g, ' ')).toBe('Returning client Clear');
  });

  it('"Clear" and a name no one has hide the panel; the same name is not filled again', async () => {
    await fresh(session);
    await returningClient();
    const page = await openForm();
    await typeName(page, 'Meenakshi Raghavan');
    await panel(page).waitFor();

    await typeName(page, 'Meenakshi Raghavan Jr');
    await panel(page).waitFor({ state: 'detached' });
    expect(await field(page, 'Amount (₹)').inputValue()).toBe('2500'); // what it filled stays
    await field(page, 'Client name').fill('Meenakshi Raghavan');
    await page.waitForTimeout(500);
    expect(await panel(page).count()).toBe(0);
    expect(lookups().length).toBe(1);

    await field(page, 'Client name').fill('');
    await fresh(session);
    await returningClient();
    const again = await openForm();
    await typeName(again, 'Meenakshi Raghavan');
    await panel(again).waitFor();
    await panel(again).getByRole('button', { name: 'Clear' }).click();
    expect(await panel(again).count()).toBe(0);
    expect(await field(again, 'Client contact').inputValue()).toBe('');
    expect(await service(again).inputValue()).toMatch(/^ITR Filing — AY /);
    expect(await field(again, 'Amount (₹)').inputValue()).toBe('');
    expect(await field(again, 'Payment mode').inputValue()).toBe('Cash');
    expect(await field(again, 'Payment status').inputValue()).toBe('paid');
    expect(await field(again, 'Client name').inputValue()).toBe('Meenakshi Raghavan');
    await typeName(again, 'Meenakshi Raghavan ');
    await again.waitForTimeout(500);
    expect(await panel(again).count()).toBe(0);
    expect(lookups().length).toBe(1);
  });

  it('a last service outside the list is chosen as "Other" with the text in the description', async () => {
    await fresh(session);
    await seed(session, { client_name: 'Lakshmi Stores', amount: 900, service_description: 'Books of account — Q3\nincludes GST reconciliation' });
    const page = await openForm();
    await typeName(page, 'Lakshmi Stores');
    await panel(page).waitFor();
    expect(await service(page).inputValue()).toBe('__other');
    expect(await field(page, 'Service description').inputValue()).toBe('Books of account — Q3\nincludes GST reconciliation');
  });
});

describe('service list', () => {
  it('starts a new receipt with the first stored service when the list lacks the ITR line, and "Other" empties and focuses the text', async () => {
    await fresh(session);
    await ok(session, 'set_setting', { key: 'service_presets', value: JSON.stringify(['Notice reply fee', 'GST Return filing fee']) });
    const page = await openForm();
    await expect.poll(() => service(page).inputValue()).toBe('Notice reply fee');
    expect(await service(page).locator('option').allInnerTexts()).toEqual(['Notice reply fee', 'GST Return filing fee', 'Other — type below']);
    await service(page).selectOption('__other');
    const description = field(page, 'Service description');
    expect(await description.inputValue()).toBe('');
    expect(await description.evaluate((el) => el === document.activeElement)).toBe(true);
    await description.fill('Notice reply — scrutiny\nsecond hearing');
    await field(page, 'Client name').fill('Kavya Menon');
    await field(page, 'Amount (₹)').fill('700');
    await page.getByRole('button', { name: 'Generate Receipt' }).click();
    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
    expect((await stored(session))[0].service_description).toBe('Notice reply — scrutiny\nsecond hearing');
  });
});

describe('submitting', () => {
  it('refuses amounts that are not above zero, and shows the back end text unchanged', async () => {
    const page = await fresh(session);
    await openForm();
    await field(page, 'Client name').fill('Kavya Menon');
    const error = page.getByRole('alert');
    for (const amount of ['0', '-5', 'abc', '1,200', '   ', '1e400']) {
      await field(page, 'Amount (₹)').fill(amount);
      await page.getByRole('button', { name: 'Generate Receipt' }).click();
      await expect.poll(() => error.innerText(), { message: amount }).toBe('Enter an amount greater than zero.');
      await page.getByRole('button', { name: 'Generate Receipt' }).waitFor();
    }
    expect(sent(session, 'create_receipt')).toEqual([]);

    await field(page, 'Client name').fill('   ');
    await field(page, 'Amount (₹)').fill(' 12.5 ');
    await page.getByRole('button', { name: 'Generate Receipt' }).click();
    await expect.poll(() => error.innerText()).toBe('Client name is required');
    expect(sent(session, 'create_receipt')[0].args.input).toMatchObject({ amount: 12.5, client_name: '   ' });
    // Every value stays and the form can be sent again.
    expect(await field(page, 'Amount (₹)').inputValue()).toBe(' 12.5 ');
    await field(page, 'Client name').fill('Kavya Menon');
    await page.getByRole('button', { name: 'Generate Receipt' }).click();
    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
    expect((await stored(session))[0].amount).toBe(12.5);
  });

  it('offers no date after today', async () => {
    const page = await fresh(session);
    await openForm();
    await field(page, 'Client name').fill('Kavya Menon');
    await field(page, 'Amount (₹)').fill('100');
    await field(page, 'Date').fill('01/01/2099');
    await page.getByRole('button', { name: 'Generate Receipt' }).click();
    const [yyyy, mm, dd] = today().split('-');
    expect(await field(page, 'Date').evaluate((el) => (el as HTMLInputElement).validationMessage)).toBe(
      `Enter a date no later than ${dd}/${mm}/${yyyy}.`,
    );
    expect(await field(page, 'Date').getAttribute('aria-invalid')).toBe('true');
    expect(sent(session, 'create_receipt')).toEqual([]);
  });

  it('in edit mode looks nothing up at first, and a name no one has keeps the receipt\'s client link', async () => {
    const page = await fresh(session);
    const { clientId } = await returningClient();
    const [receipt] = await stored(session);
    await showDetail(page, receipt.receipt_number);
    // The detail has looked the name up for the PAN; the form must not.
    const before = lookups().length;
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.getByRole('heading', { name: 'Edit RCP-0001' }).waitFor();
    await page.waitForTimeout(500);
    expect(lookups().length).toBe(before);
    expect(await page.getByText('Changes overwrite the stored receipt — the number and record stay the same.').count()).toBe(1);

    await field(page, 'Client name').fill('Meenakshi R.');
    await page.getByRole('button', { name: 'Save Changes' }).click();
    await page.getByRole('heading', { name: 'RCP-0001' }).waitFor();
    expect(sent(session, 'update_receipt')[0].args.input).toMatchObject({ id: receipt.id, client_name: 'Meenakshi R.', client_id: clientId });
  });
});
