// The directory screen in the built page against the real core: the
// debounced people search and the tab counts, the three tables' lines and
// empty states, the three forms with their links, the back end's errors,
// the delete questions, "Bill", and the screen at the size of a practice.
import { execFileSync } from 'node:child_process';
import { mkdirSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { expectShot, screenshotDir, Session, sharePageSession, typeInPage } from './harness';
import { currentView, fresh, nav, ok, sent } from './receiptsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

const saveOrg = (name: string, contact = '', notes = '') =>
  ok<string>(session, 'save_org', { input: { id: null, name, contact, notes } });
const savePlace = (name: string, org_id: string | null = null, notes = '') =>
  ok<string>(session, 'save_place', { input: { id: null, name, org_id, notes } });
const saveClient = (name: string, more: { contact?: string; pan?: string; org_id?: string; place_id?: string } = {}) =>
  ok<string>(session, 'save_client', {
    input: { id: null, name, contact: more.contact ?? '', pan: more.pan ?? '', notes: '', org_id: more.org_id ?? null, place_id: more.place_id ?? null },
  });
const bill = (client_id: string, client_name: string, amount: number, date: string) =>
  ok(session, 'create_receipt', {
    input: { client_name, client_contact: null, service_description: 'ITR filing', amount, payment_mode: 'Cash', date, client_id, paid: true },
  });

interface StoredClient {
  id: string;
  name: string;
  pan: string;
  org_id: string | null;
  place_id: string | null;
}
const storedClients = () => ok<StoredClient[]>(session, 'list_clients', { search: '' });

const person = (page: Page, name: string) => page.locator('[data-client]', { hasText: name });
const names = (page: Page, kind: 'client' | 'org' | 'place') =>
  page.locator(`[data-${kind}] > :first-child`).evaluateAll((cells) => cells.map((c) => (c.firstChild?.textContent ?? '').trim()));
const tabs = (page: Page) => page.getByRole('tab').evaluateAll((t) => t.map((x) => x.textContent));
const tab = (page: Page, label: string) => page.getByRole('tab', { name: new RegExp(`^${label}`) });
const search = (page: Page) => page.getByLabel('Search people');
const form = (page: Page) => page.locator('main form');
const field = (page: Page, label: string) => form(page).getByLabel(label);
const caption = (page: Page) => form(page).locator(':scope > :first-child');
const errorLine = (page: Page) => form(page).getByRole('alert');
const emptyTitle = (page: Page) => page.locator('main .font-display.text-lg');
const options = (page: Page, label: string) => field(page, label).locator('option').evaluateAll((o) => o.map((x) => x.textContent));
const clientCalls = () => sent(session, 'list_clients');
const dialogs = () => session.platform.calls.filter((c) => c.name === 'plugin:dialog|message');

/** Shows the directory and waits for its first answer. */
async function showDirectory(page: Page): Promise<void> {
  await nav(page, 'Directory').click();
  await page.getByRole('heading', { name: 'Directory' }).waitFor();
  await page.locator('main [data-client], main .font-display.text-lg').first().waitFor();
}

const typeSearch = (page: Page, text: string, gap: number) => typeInPage(page, 'input[aria-label="Search people"]', text, gap);

/** Two organisations, three places (one independent) and four people:
 *  never billed, billed once, billed twice, and one that is independent. */
async function directory(): Promise<{ page: Page; ids: Record<string, string> }> {
  const page = await fresh(session);
  const kaveri = await saveOrg('Kaveri Vidyalaya', '0431 2400100', 'School staff, billed each July');
  const lakshmi = await saveOrg('Lakshmi Mills');
  const srirangam = await savePlace('Srirangam', kaveri, 'Main campus');
  const peelamedu = await savePlace('Peelamedu', lakshmi);
  const thuvakudi = await savePlace('Thuvakudi');
  const ids = {
    kaveri,
    lakshmi,
    srirangam,
    peelamedu,
    thuvakudi,
    anand: await saveClient('Anand Krishnan', { contact: '98450 11223', pan: 'ABCPK1234D', org_id: kaveri, place_id: srirangam }),
    bhavani: await saveClient('Bhavani Shankar', { org_id: lakshmi }),
    chitra: await saveClient('Chitra Raman', { contact: 'chitra@example.in', place_id: thuvakudi }),
    dinesh: await saveClient('Dinesh Pillai'),
  };
  await bill(ids.anand, 'Anand Krishnan', 1500, '2026-07-14');
  await bill(ids.anand, 'Anand Krishnan', 2500.5, '2026-09-05');
  await bill(ids.chitra, 'Chitra Raman', 800, '2026-08-02');
  await showDirectory(page);
  return { page, ids };
}

describe('people search and counts', () => {
  it('asks once, 150 ms after the last keystroke, and counts the matches on the People tab', async () => {
    const { page } = await directory();
    expect(await tabs(page)).toEqual(['People4', 'Organisations2', 'Places3']);
    const before = clientCalls().length;
    await typeSearch(page, 'kaveri', 60);
    // Still typing: nothing asked yet.
    expect(clientCalls().length).toBe(before);
    await expect.poll(() => names(page, 'client')).toEqual(['Anand Krishnan']);
    await page.waitForTimeout(300);
    expect(clientCalls().slice(before).map((c) => c.args)).toEqual([{ search: 'kaveri' }]);
    expect(await tabs(page)).toEqual(['People1', 'Organisations2', 'Places3']);
  });

  it('shows "No one matches" without an add action, and counts a search of blanks as no search', async () => {
    const { page } = await directory();
    await search(page).fill('no such person');
    await expect.poll(() => emptyTitle(page).innerText()).toBe('No one matches');
    expect(await page.getByText('Try a different name, PAN, or place.').count()).toBe(1);
    // Only the heading's add button: the empty state has no action.
    expect(await page.getByRole('button', { name: '+ Add person' }).count()).toBe(1);
    expect(await tabs(page)).toEqual(['People0', 'Organisations2', 'Places3']);

    const empty = await fresh(session);
    await showDirectory(empty);
    await search(empty).fill('   ');
    await expect.poll(() => clientCalls().at(-1)?.args).toEqual({ search: '   ' });
    await empty.waitForTimeout(100);
    expect(await emptyTitle(empty).innerText()).toBe('No people on record yet');
    await empty.getByRole('button', { name: '+ Add person' }).last().click();
    expect(await caption(empty).innerText()).toBe('NEW PERSON');
  });

  it('keeps every organisation and place whatever the search, and keeps the search across tabs', async () => {
    const { page } = await directory();
    await search(page).fill('dinesh');
    await expect.poll(() => names(page, 'client')).toEqual(['Dinesh Pillai']);
    await tab(page, 'Organisations').click();
    expect(await search(page).count()).toBe(0);
    expect(await names(page, 'org')).toEqual(['Kaveri Vidyalaya', 'Lakshmi Mills']);
    await tab(page, 'Places').click();
    expect(await names(page, 'place')).toEqual(['Peelamedu', 'Srirangam', 'Thuvakudi']);
    await tab(page, 'People').click();
    expect(await search(page).inputValue()).toBe('dinesh');
    expect(await names(page, 'client')).toEqual(['Dinesh Pillai']);
  });

  it('logs a failed load to the console and keeps the lists it had, with the core\'s text above them', async () => {
    const { page } = await directory();
    const logged: string[] = [];
    page.on('console', (message) => {
      if (message.type() === 'error') logged.push(message.text());
    });
    // The start's check answered first (the core answers in turn), so only
    // the search meets the folder in the ledger's place.
    await expect.poll(() => sent(session, 'check_ledger').length > 0).toBe(true);
    await ok(session, 'get_setting', { key: 'last_backup' });
    const file = join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');
    renameSync(file, `${file}.away`);
    mkdirSync(file);
    await search(page).fill('anand');
    await expect.poll(() => logged.length).toBe(1);
    expect(await names(page, 'client')).toEqual(['Anand Krishnan', 'Bhavani Shankar', 'Chitra Raman', 'Dinesh Pillai']);
    expect(await tabs(page)).toEqual(['People4', 'Organisations2', 'Places3']);
    expect(await page.getByRole('alert').innerText()).toBe('unable to open database file');
  });
});

describe('table lines', () => {
  it('shows billed sums and counts, "—" for none, tags or "independent", and the last billing date', async () => {
    const { page } = await directory();
    const line = (name: string) => person(page, name).innerText();
    const table: Array<[string, RegExp]> = [
      ['Anand Krishnan', /^Anand Krishnan\n98450 11223 · last billed 05-Sept-2026\nABCPK1234D\nKAVERI VIDYALAYA\nSRIRANGAM\n₹4,000.5\n2 receipts\n/],
      ['Bhavani Shankar', /^Bhavani Shankar\nno contact\n—\nLAKSHMI MILLS\n—\n0 receipts\n/],
      ['Chitra Raman', /^Chitra Raman\nchitra@example.in · last billed 02-Aug-2026\n—\nTHUVAKUDI\n₹800\n1 receipt\n/],
      ['Dinesh Pillai', /^Dinesh Pillai\nno contact\n—\nindependent\n—\n0 receipts\n/],
    ];
    for (const [name, expected] of table) expect(await line(name), name).toMatch(expected);

    await tab(page, 'Organisations').click();
    const org = (name: string) => page.locator('[data-org]', { hasText: name }).innerText();
    expect(await org('Kaveri Vidyalaya')).toMatch(/^Kaveri Vidyalaya\n0431 2400100\n1\n1\nSchool staff, billed each July\n/);
    expect(await org('Lakshmi Mills')).toMatch(/^Lakshmi Mills\n1\n1\n\n?Edit$/);

    await tab(page, 'Places').click();
    const place = (name: string) => page.locator('[data-place]', { hasText: name }).innerText();
    expect(await place('Srirangam')).toMatch(/^Srirangam\nKAVERI VIDYALAYA\n1\nMain campus\n/);
    expect(await place('Thuvakudi')).toMatch(/^Thuvakudi\nindependent\n1\n/);
  });

  it('shows "Bill" and "Edit" only while the line is hovered or holds the focus', async () => {
    const { page } = await directory();
    const actions = person(page, 'Dinesh Pillai').getByRole('button', { name: 'Bill' }).locator('..');
    const opacity = () => actions.evaluate((el) => getComputedStyle(el).opacity);
    await page.mouse.move(5, 790);
    await expect.poll(opacity).toBe('0');
    await person(page, 'Dinesh Pillai').hover();
    await expect.poll(opacity).toBe('1');
    await page.mouse.move(5, 790);
    await expect.poll(opacity).toBe('0');
    await person(page, 'Dinesh Pillai').getByRole('button', { name: 'Edit' }).focus();
    await expect.poll(opacity).toBe('1');
  });

  it('offers each kind\'s add action on an empty directory', async () => {
    const page = await fresh(session);
    await showDirectory(page);
    const table: Array<[string, string, string, string]> = [
      ['People', 'No people on record yet', '+ Add person', 'NEW PERSON'],
      ['Organisations', 'No organisations yet', '+ Add organisation', 'NEW ORGANISATION'],
      ['Places', 'No places yet', '+ Add place', 'NEW PLACE'],
    ];
    for (const [label, title, action, newCaption] of table) {
      await tab(page, label).click();
      expect(await emptyTitle(page).innerText(), label).toBe(title);
      // The heading's button and the empty state's both name the active kind.
      expect(await page.getByRole('button', { name: action }).count(), label).toBe(2);
      await page.getByRole('button', { name: action }).last().click();
      expect(await caption(page).innerText(), label).toBe(newCaption);
      expect(await form(page).getByRole('button', { name: 'Delete' }).count(), label).toBe(0);
    }
  });
});

describe('forms', () => {
  it('narrows the place choices to the chosen organisation and fills the organisation from a picked place', async () => {
    const { page, ids } = await directory();
    await page.getByRole('button', { name: '+ Add person' }).click();
    expect(await options(page, 'Place')).toEqual(['— none —', 'Peelamedu (Lakshmi Mills)', 'Srirangam (Kaveri Vidyalaya)', 'Thuvakudi']);
    expect(await options(page, 'Organisation')).toEqual(['— none —', 'Kaveri Vidyalaya', 'Lakshmi Mills']);

    await field(page, 'Organisation').selectOption({ label: 'Kaveri Vidyalaya' });
    expect(await options(page, 'Place')).toEqual(['— none —', 'Srirangam (Kaveri Vidyalaya)', 'Thuvakudi']);

    await field(page, 'Organisation').selectOption({ label: '— none —' });
    await field(page, 'Place').selectOption({ label: 'Peelamedu (Lakshmi Mills)' });
    expect(await field(page, 'Organisation').inputValue()).toBe(ids.lakshmi);
    // An independent place leaves the organisation as it is.
    await field(page, 'Place').selectOption({ label: 'Thuvakudi' });
    expect(await field(page, 'Organisation').inputValue()).toBe(ids.lakshmi);
    await field(page, 'Place').selectOption({ label: 'Peelamedu (Lakshmi Mills)' });

    await field(page, 'Name').fill('Esther Paul');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await person(page, 'Esther Paul').waitFor();
    expect(await form(page).count()).toBe(0);
    expect((await storedClients()).find((c) => c.name === 'Esther Paul')).toMatchObject({ org_id: ids.lakshmi, place_id: ids.peelamedu });
  });

  it('keeps a chosen place on show when another organisation narrows the choices, and saves that place', async () => {
    const { page, ids } = await directory();
    await person(page, 'Anand Krishnan').getByRole('button', { name: 'Edit' }).click();
    await field(page, 'Organisation').selectOption({ label: 'Lakshmi Mills' });
    expect(await options(page, 'Place')).toEqual(['— none —', 'Peelamedu (Lakshmi Mills)', 'Srirangam (Kaveri Vidyalaya)', 'Thuvakudi']);
    expect(await field(page, 'Place').inputValue()).toBe(ids.srirangam);
    await form(page).getByRole('button', { name: 'Save changes' }).click();
    await form(page).waitFor({ state: 'detached' });
    expect((await storedClients()).find((c) => c.id === ids.anand)).toMatchObject({ org_id: ids.lakshmi, place_id: ids.srirangam });
  });

  it('starts a link to a record that is gone as none, so saving the person clears it', async () => {
    const page = await fresh(session);
    const id = await saveClient('Gita Rao', { contact: '98450 44556' });
    // An older file can hold links to records no longer there.
    const file = join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');
    execFileSync('sqlite3', [file, `UPDATE clients SET org_id = 'gone-org', place_id = 'gone-place' WHERE id = '${id}'`]);
    await showDirectory(page);
    expect(await person(page, 'Gita Rao').innerText()).toMatch(/\nindependent\n/);
    await person(page, 'Gita Rao').getByRole('button', { name: 'Edit' }).click();
    expect(await field(page, 'Organisation').inputValue()).toBe('');
    expect(await field(page, 'Place').inputValue()).toBe('');
    await form(page).getByRole('button', { name: 'Save changes' }).click();
    await form(page).waitFor({ state: 'detached' });
    expect((await storedClients()).find((c) => c.id === id)).toMatchObject({ org_id: null, place_id: null });
  });

  it('shows and sends the PAN in capitals and takes no eleventh character', async () => {
    const { page } = await directory();
    await page.getByRole('button', { name: '+ Add person' }).click();
    expect(await field(page, 'Name').evaluate((el) => el === document.activeElement)).toBe(true);
    await field(page, 'Name').fill('Farida Begum');
    await field(page, 'PAN').pressSequentially('abcpb1234ez');
    expect(await field(page, 'PAN').inputValue()).toBe('ABCPB1234E');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await person(page, 'Farida Begum').waitFor();
    expect(sent(session, 'save_client').at(-1)?.args).toEqual({
      input: { id: null, name: 'Farida Begum', contact: '', pan: 'ABCPB1234E', notes: '', org_id: null, place_id: null },
    });
    expect(await tabs(page)).toEqual(['People5', 'Organisations2', 'Places3']);
  });

  it('"Edit" on a second person starts afresh on that person; switching tabs and "Cancel" close the form', async () => {
    const { page, ids } = await directory();
    await person(page, 'Anand Krishnan').getByRole('button', { name: 'Edit' }).click();
    expect(await caption(page).innerText()).toBe('EDIT — ANAND KRISHNAN');
    await field(page, 'Name').fill('Anand K. (unsaved)');
    await field(page, 'Contact').fill('typed but not saved');

    await person(page, 'Chitra Raman').getByRole('button', { name: 'Edit' }).click();
    expect(await caption(page).innerText()).toBe('EDIT — CHITRA RAMAN');
    const values = await Promise.all(['Name', 'Contact', 'PAN', 'Organisation', 'Place'].map((l) => field(page, l).inputValue()));
    expect(values).toEqual(['Chitra Raman', 'chitra@example.in', '', '', ids.thuvakudi]);

    // The delete question names the person the form was opened for.
    session.platform.answer('plugin:dialog|message', 'No');
    await form(page).getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => dialogs().length).toBe(1);
    expect(dialogs()[0].args).toMatchObject({
      message: 'Remove Chitra Raman from the directory? Their receipts stay on record untouched.',
      title: 'Remove person',
      kind: 'warning',
    });

    // Opening the same record again drops what was typed.
    await field(page, 'Name').fill('Chitra R.');
    await person(page, 'Chitra Raman').getByRole('button', { name: 'Edit' }).click();
    expect(await field(page, 'Name').inputValue()).toBe('Chitra Raman');

    await tab(page, 'Places').click();
    expect(await form(page).count()).toBe(0);
    await page.locator('[data-place]', { hasText: 'Srirangam' }).getByRole('button', { name: 'Edit' }).click();
    expect(await caption(page).innerText()).toBe('EDIT — SRIRANGAM');
    await form(page).getByRole('button', { name: 'Cancel' }).click();
    expect(await form(page).count()).toBe(0);
    expect(sent(session, 'save_client')).toEqual([]);
    expect(sent(session, 'save_place')).toEqual([]);
  });

  it('a declined delete changes nothing; a failed one keeps the form open with the core\'s text', async () => {
    const { page, ids } = await directory();
    await tab(page, 'Organisations').click();
    await page.locator('[data-org]', { hasText: 'Kaveri Vidyalaya' }).getByRole('button', { name: 'Edit' }).click();
    await field(page, 'Contact').fill('0431 2400199');

    session.platform.answer('plugin:dialog|message', 'No', 'Yes');
    await form(page).getByRole('button', { name: 'Delete' }).click();
    await expect.poll(() => dialogs().length).toBe(1);
    expect(dialogs()[0].args).toMatchObject({
      message: 'Delete Kaveri Vidyalaya? Its places and people stay — they just become independent.',
      title: 'Delete organisation',
      kind: 'warning',
    });
    expect(sent(session, 'delete_org')).toEqual([]);
    expect(await field(page, 'Contact').inputValue()).toBe('0431 2400199');

    // The database file turned into a folder: the core cannot open it.
    const file = join(session.core.dataHome, 'com.nalvern.billing', 'receipts.db');
    renameSync(file, `${file}.away`);
    mkdirSync(file);
    await form(page).getByRole('button', { name: 'Delete' }).click();
    await errorLine(page).waitFor();
    const answer = await session.core.call('delete_org', { id: ids.kaveri });
    expect('error' in answer).toBe(true);
    expect(await errorLine(page).innerText()).toBe((answer as { error: string }).error);
    expect(await caption(page).innerText()).toBe('EDIT — KAVERI VIDYALAYA');
    expect(await field(page, 'Contact').inputValue()).toBe('0431 2400199');
  });

  it('a duplicate organisation name shows the back end\'s text with every entry kept, and a retry saves', async () => {
    const { page } = await directory();
    await tab(page, 'Organisations').click();
    await page.getByRole('button', { name: '+ Add organisation' }).click();
    await field(page, 'Name').fill('Lakshmi Mills');
    await field(page, 'Contact').fill('0422 2570000');
    await field(page, 'Notes').fill('Second unit');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await errorLine(page).waitFor();
    expect(await errorLine(page).innerText()).toBe('An organisation with this name already exists');
    const values = await Promise.all(['Name', 'Contact', 'Notes'].map((l) => field(page, l).inputValue()));
    expect(values).toEqual(['Lakshmi Mills', '0422 2570000', 'Second unit']);
    expect(await form(page).getByRole('button', { name: 'Add' }).isEnabled()).toBe(true);

    await field(page, 'Name').fill('Lakshmi Mills Unit 2');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await form(page).waitFor({ state: 'detached' });
    // The lists are asked again once the form is done: their answer comes later.
    await expect.poll(() => names(page, 'org')).toEqual(['Kaveri Vidyalaya', 'Lakshmi Mills', 'Lakshmi Mills Unit 2']);
    expect(await tabs(page)).toEqual(['People4', 'Organisations3', 'Places3']);
  });

  it('a blank place name gets the back end\'s text; a saved place shows under its organisation at once', async () => {
    const { page } = await directory();
    await tab(page, 'Places').click();
    await page.getByRole('button', { name: '+ Add place' }).click();
    expect(await options(page, 'Organisation')).toEqual(['— independent —', 'Kaveri Vidyalaya', 'Lakshmi Mills']);
    await field(page, 'Name').fill('   ');
    await field(page, 'Organisation').selectOption({ label: 'Kaveri Vidyalaya' });
    await form(page).getByRole('button', { name: 'Add' }).click();
    await errorLine(page).waitFor();
    expect(await errorLine(page).innerText()).toBe('Place name is required');
    await field(page, 'Name').fill('Woraiyur');
    const asked = sent(session, 'list_places').length;
    await form(page).getByRole('button', { name: 'Add' }).click();
    await page.locator('[data-place]', { hasText: 'Woraiyur' }).waitFor();
    expect(sent(session, 'list_places').length).toBe(asked + 1);
    expect(await page.locator('[data-place]', { hasText: 'Woraiyur' }).innerText()).toMatch(/^Woraiyur\nKAVERI VIDYALAYA\n0\n/);
  });

  it('a confirmed delete of a place keeps its people, who lose the place tag', async () => {
    const { page } = await directory();
    await tab(page, 'Places').click();
    await page.locator('[data-place]', { hasText: 'Thuvakudi' }).getByRole('button', { name: 'Edit' }).click();
    session.platform.answer('plugin:dialog|message', 'Yes');
    await form(page).getByRole('button', { name: 'Delete' }).click();
    await form(page).waitFor({ state: 'detached' });
    expect(dialogs()[0].args).toMatchObject({ title: 'Delete place', message: 'Delete Thuvakudi? People linked to it stay — they just lose the place tag.' });
    await expect.poll(() => names(page, 'place')).toEqual(['Peelamedu', 'Srirangam']);
    await tab(page, 'People').click();
    expect(await person(page, 'Chitra Raman').innerText()).toMatch(/\nindependent\n₹800\n/);
  });
});

describe('Bill', () => {
  it('opens the receipt form with the name and the contact, or the name alone', async () => {
    const { page } = await directory();
    const table: Array<[string, string]> = [
      ['Anand Krishnan', '98450 11223'],
      ['Dinesh Pillai', ''],
    ];
    for (const [name, contact] of table) {
      await person(page, name).hover();
      await person(page, name).getByRole('button', { name: 'Bill' }).click();
      await page.getByRole('heading', { name: 'Repeat receipt' }).waitFor();
      expect(await currentView(page)).toBe('new');
      expect(await page.getByLabel('Client name').inputValue(), name).toBe(name);
      expect(await page.getByLabel('Client contact').inputValue(), name).toBe(contact);
      await showDirectory(page);
    }
  });
});

describe('a practice of thousands', () => {
  it('draws only the people in view of 3,000, reaches the last one by the scroll bar, and counts them all', async () => {
    const page = await fresh(session);
    // The core's answer stood in by the page: seeding 3,000 people one
    // command at a time would outlast the test.
    await page.evaluate(() => {
      const bridge = window.__QUORVI_BRIDGE__;
      if (!bridge) throw new Error('no bridge');
      const invoke = bridge.invoke.bind(bridge);
      const people = Array.from({ length: 3000 }, (_, i) => ({
        id: `c${i}`, name: `Person ${String(i).padStart(4, '0')}`, contact: i % 3 === 0 ? '' : `98450 ${String(i).padStart(5, '0')}`,
        pan: i % 2 === 0 ? 'ABCDE1234F' : '', notes: '', org_id: null, org_name: i % 4 === 0 ? 'Kaveri Vidyalaya' : null,
        place_id: null, place_name: i % 5 === 0 ? 'Srirangam' : null, created_at: '', receipt_count: i % 17,
        total_billed: (i % 17) * 1500, last_receipt_date: i % 17 === 0 ? null : '2026-11-02',
      }));
      (window as unknown as { answered: number[] }).answered = [];
      bridge.invoke = async (name, args) => {
        if (name !== 'list_clients') return invoke(name, args);
        (window as unknown as { answered: number[] }).answered.push(performance.now());
        return people.slice();
      };
    });
    await showDirectory(page);
    // The people drawn, and the first and last of those on screen.
    const drawn = () =>
      page.locator('main').evaluate((main) => {
        const view = main.getBoundingClientRect();
        const lines = [...main.querySelectorAll('[data-client]')];
        const seen = lines.filter((el) => {
          const box = el.getBoundingClientRect();
          return box.bottom > view.top && box.top < view.bottom;
        });
        const name = (el: Element | undefined) => el?.querySelector('.text-sm')?.textContent ?? null;
        return { count: lines.length, first: name(seen[0]), last: name(seen[seen.length - 1]) };
      });
    await expect.poll(async () => (await drawn()).first).toBe('Person 0000');
    expect((await drawn()).count).toBeLessThan(60);
    expect(await tabs(page)).toEqual(['People3000', 'Organisations0', 'Places0']);
    // The scroll bar dragged to its end: the last person.
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
    await expect.poll(async () => (await drawn()).last).toBe('Person 2999');
    expect((await drawn()).count).toBeLessThan(60);

    // The lists answered again after a save still reach the last person.
    await page.getByRole('button', { name: '+ Add person' }).first().click();
    await field(page, 'Name').fill('Gopal Iyer');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await form(page).waitFor({ state: 'detached' });
    await expect.poll(() => page.evaluate(() => (window as unknown as { answered: number[] }).answered.length)).toBe(2);
    await page.locator('main').evaluate((m) => m.scrollTo(0, m.scrollHeight));
    await expect.poll(async () => (await drawn()).last).toBe('Person 2999');
    expect((await drawn()).count).toBeLessThan(60);

    // Another search starts the table afresh at its first line.
    await page.locator('main').evaluate((m) => m.scrollTo(0, 0));
    await search(page).fill('Person');
    await expect.poll(() => page.evaluate(() => (window as unknown as { answered: number[] }).answered.length)).toBe(3);
    await expect.poll(async () => (await drawn()).first).toBe('Person 0000');
  });
});

describe('screenshots', () => {
  it('the directory light and dark, with data, with a form open and empty', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    const { page } = await directory();
    const shot = async (name: string, theme: 'light' | 'dark', shows?: Locator) => {
      await page.mouse.move(1230, 790);
      // Let the rows' entry and the colour transitions settle.
      await page.waitForTimeout(600);
      await page.evaluate(() => document.fonts.ready);
      await expectShot(page, await page.screenshot({ path: join(screenshotDir, `${name}.png`) }), theme, shows);
    };
    await person(page, 'Chitra Raman').hover();
    await page.waitForTimeout(600);
    await expectShot(page, await page.screenshot({ path: join(screenshotDir, 'directory-people-light.png') }), 'light', person(page, 'Chitra Raman'));
    await person(page, 'Anand Krishnan').getByRole('button', { name: 'Edit' }).click();
    await shot('directory-person-form-light', 'light', form(page));
    await tab(page, 'Organisations').click();
    await shot('directory-orgs-light', 'light', page.locator('[data-org]').first());
    await page.getByRole('button', { name: '+ Add organisation' }).click();
    await field(page, 'Name').fill('Lakshmi Mills');
    await form(page).getByRole('button', { name: 'Add' }).click();
    await errorLine(page).waitFor();
    await shot('directory-org-error-light', 'light', errorLine(page));
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await tab(page, 'Places').click();
    await page.getByRole('button', { name: '+ Add place' }).click();
    await shot('directory-places-form-dark', 'dark', form(page));
    await tab(page, 'People').click();
    await shot('directory-people-dark', 'dark', person(page, 'Chitra Raman'));

    await fresh(session);
    await showDirectory(page);
    await shot('directory-empty-light', 'light', emptyTitle(page));
    await page.getByRole('button', { name: /Go Dark/ }).click();
    await search(page).fill('nobody');
    await emptyTitle(page).filter({ hasText: 'No one matches' }).waitFor();
    await shot('directory-no-match-dark', 'dark', emptyTitle(page));
    await tab(page, 'Organisations').click();
    await shot('directory-orgs-empty-dark', 'dark', emptyTitle(page));
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
  });
});
