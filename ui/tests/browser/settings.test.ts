import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { programVersion, screenshotDir, Session, sharePageSession } from './harness';
import { ok, seed } from './receiptsSupport';
import {
  deferred,
  deliver,
  foundUpdate,
  interceptCommand,
  nav,
  openSettings,
  readWorkbook,
  serveManifest,
  showSection,
  sqlite,
  statusLine,
  writeSignaturePng,
} from './settingsSupport';

let session: Session;
sharePageSession((opened) => (session = opened));

/** The page's clock stands still on 2 January 2027, so the quiet update
 *  check of the card never runs while a section is tested. */
async function open(
  prepare: () => Promise<unknown> = async () => undefined,
  storage: Record<string, string> = {},
  manifest: Parameters<typeof serveManifest>[1] = { status: 404 },
): Promise<Page> {
  const page = session.page;
  await page.clock.install({ time: new Date(2027, 0, 2, 10, 0, 0) });
  await page.clock.pauseAt(new Date(2027, 0, 2, 10, 0, 0));
  await serveManifest(page, manifest);
  await session.reset('/', storage);
  await page.locator('nav[aria-label="Main"]').waitFor();
  // Records go into the fresh core before the screen loads them.
  await prepare();
  await openSettings(page);
  return page;
}

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });
const field = (page: Page, label: string) => page.getByLabel(label, { exact: true });
const storedSetting = async (key: string) => (await ok<string | null>(session, 'get_setting', { key })) ?? null;
const commandNames = () => session.commands.map((c) => c.name);
const platformCalls = (name: string) => session.platform.calls.filter((c) => c.name === name);
const tempDir = () => mkdtempSync(join(tmpdir(), 'quorvi-settings-'));

describe('the screen', () => {
  it('opens on Updates and shows one section at a time', async () => {
    const page = await open();
    const control = page.getByRole('radiogroup', { name: 'Settings section' });
    expect(await control.getByRole('radio').allInnerTexts()).toEqual(['Updates', 'Business', 'Services', 'Appearance', 'Data']);
    expect(await control.getByRole('radio', { checked: true }).innerText()).toBe('Updates');
    await page.getByText('Software update').waitFor();
    for (const [label, title] of [
      ['Business', 'Receipt branding'],
      ['Services', 'Services'],
      ['Appearance', 'Appearance & accessibility'],
      ['Data', 'Your data'],
    ]) {
      await showSection(page, label);
      expect(await page.getByRole('heading', { level: 2 }).allInnerTexts(), label).toEqual([title.toUpperCase()]);
    }
    // Leaving and coming back starts on Updates again.
    await nav(page, 'Analytics').click();
    await openSettings(page);
    expect(await control.getByRole('radio', { checked: true }).innerText()).toBe('Updates');
  });

  it('keeps the status line and every section\'s edits across section changes', async () => {
    const page = await open();
    const folder = tempDir();
    await showSection(page, 'Data');
    session.platform.answer('plugin:dialog|open', folder);
    await button(page, 'Backup / Export data').click();
    await expect.poll(() => statusLine(page).innerText()).toMatch(/^Backup created: /);
    const text = await statusLine(page).innerText();

    await showSection(page, 'Business');
    await field(page, 'Business name').fill('Kept While Away');
    expect(await statusLine(page).innerText()).toBe(text);
    await showSection(page, 'Services');
    await page.getByLabel('New service name').fill('half typed');
    expect(await statusLine(page).innerText()).toBe(text);
    await showSection(page, 'Business');
    expect(await field(page, 'Business name').inputValue()).toBe('Kept While Away');
    await showSection(page, 'Services');
    expect(await page.getByLabel('New service name').inputValue()).toBe('half typed');
    // Nothing was stored by the edits alone.
    expect(await storedSetting('business_profile')).toBeNull();
  });
});

describe('Business', () => {
  it('edits the eight fields, upper-cases IFSC as typed, and stores only on save', async () => {
    const stored = { name: 'Old Name', extra: { kept: true }, bank: { ifsc: 'SBIN0000001' } };
    const page = await open(() => ok(session, 'set_setting', { key: 'business_profile', value: JSON.stringify(stored) }));
    await showSection(page, 'Business');
    expect(await field(page, 'Business name').inputValue()).toBe('Old Name');
    expect(await field(page, 'Account name').inputValue()).toBe('ACCOUNT NAME');
    expect(await field(page, 'Title line').getAttribute('placeholder')).toBe('Tax Consultant');
    expect(await field(page, 'Contact line').getAttribute('placeholder')).toBe('Phone · email');

    const values: Array<[string, string]> = [
      ['Business name', 'Iyer & Rao Associates'],
      ['Title line', 'Chartered Accountants'],
      ['Place', 'Mysuru, Karnataka'],
      ['Contact line', '98450 12345 · office@iyerrao.in'],
      ['Account name', 'IYER AND RAO'],
      ['Account number', '50100234567890'],
      ['Branch', 'Saraswathipuram'],
    ];
    for (const [label, value] of values) await field(page, label).fill(value);
    await field(page, 'IFSC').fill('');
    await field(page, 'IFSC').pressSequentially('hdfc0001234');
    expect(await field(page, 'IFSC').inputValue()).toBe('HDFC0001234');

    const saved = page.getByText('Saved — next PDF uses it.');
    await button(page, 'Save branding').click();
    await saved.waitFor();
    const profile = JSON.parse((await storedSetting('business_profile')) ?? '{}') as Record<string, unknown>;
    expect(profile).toEqual({
      name: 'Iyer & Rao Associates',
      role: 'Chartered Accountants',
      place: 'Mysuru, Karnataka',
      contact: '98450 12345 · office@iyerrao.in',
      signature: '',
      signatureHeight: 36,
      bank: { name: 'IYER AND RAO', account: '50100234567890', ifsc: 'HDFC0001234', branch: 'Saraswathipuram' },
      extra: { kept: true },
    });
    // The next edit takes the note away.
    await field(page, 'Place').fill('Mysuru');
    expect(await saved.count()).toBe(0);
  });

  it('a failed save keeps the edits, shows the text and no saved note', async () => {
    const page = await open();
    await showSection(page, 'Business');
    await field(page, 'Business name').fill('Not Stored');
    interceptCommand(session, 'set_setting', () => ({ error: 'database or disk is full' }));
    await button(page, 'Save branding').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('database or disk is full');
    expect(await field(page, 'Business name').inputValue()).toBe('Not Stored');
    expect(await page.getByText('Saved — next PDF uses it.').count()).toBe(0);
  });

  it('a failed save after a successful one takes the saved note away', async () => {
    const page = await open();
    await showSection(page, 'Business');
    const saved = page.getByText('Saved — next PDF uses it.');
    await field(page, 'Business name').fill('Stored Once');
    await button(page, 'Save branding').click();
    await saved.waitFor();
    interceptCommand(session, 'set_setting', () => ({ error: 'database or disk is full' }));
    await button(page, 'Save branding').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('database or disk is full');
    // Nothing of the note is drawn beside the error.
    expect(await saved.count()).toBe(0);
    expect(JSON.parse((await storedSetting('business_profile')) ?? '{}')).toMatchObject({ name: 'Stored Once' });
  });

  it('uploads, sizes, replaces and removes the signature', async () => {
    const page = await open();
    await showSection(page, 'Business');
    const folder = tempDir();
    const bad = join(folder, 'scan.gif');
    writeFileSync(bad, 'GIF89a');
    const good = join(folder, 'signature.png');
    writeSignaturePng(good);

    // A refused image: its text shows; a cancelled dialog leaves it there.
    session.platform.answer('plugin:dialog|open', bad);
    await button(page, 'Upload signature').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('Use a PNG or JPG image');
    const dialog = platformCalls('plugin:dialog|open')[0].args.options;
    expect(dialog).toEqual({
      title: 'Choose signature image (photo or scan on white paper)',
      filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg'] }],
      directory: false,
      multiple: false,
    });
    await button(page, 'Upload signature').click();
    await expect.poll(() => platformCalls('plugin:dialog|open').length).toBe(2);
    expect(await statusLine(page).innerText()).toBe('Use a PNG or JPG image');
    expect(await page.getByText('none uploaded').count()).toBe(1);

    // While the image is prepared the line says so; success clears it.
    const held = deferred<null>();
    const core = session.core;
    const real = core.call.bind(core);
    core.call = async (name, args) => {
      if (name === 'process_signature_image') await held.promise;
      return real(name, args);
    };
    session.platform.answer('plugin:dialog|open', good);
    await button(page, 'Upload signature').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('Extracting signature…');
    held.resolve(null);
    const preview = page.getByAltText('Signature preview');
    await preview.waitFor();
    expect(await statusLine(page).innerText()).toBe('');
    expect(await preview.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(await preview.evaluate((img) => img.getBoundingClientRect().height)).toBe(43);

    const slider = page.getByLabel('Signature size on receipt');
    expect([await slider.getAttribute('min'), await slider.getAttribute('max'), await slider.getAttribute('step')]).toEqual(['20', '72', '2']);
    await slider.fill('72');
    await page.getByText('72pt').waitFor();
    expect(await preview.evaluate((img) => img.getBoundingClientRect().height)).toBe(86);
    await button(page, 'Save branding').click();
    await page.getByText('Saved — next PDF uses it.').waitFor();
    const profile = JSON.parse((await storedSetting('business_profile')) ?? '{}') as { signature: string; signatureHeight: number };
    expect(profile.signatureHeight).toBe(72);
    expect(profile.signature).toBe(await preview.getAttribute('src'));

    expect(await button(page, 'Replace').count()).toBe(1);
    await button(page, 'Remove').click();
    await page.getByText('none uploaded').waitFor();
    expect(await button(page, 'Upload signature').count()).toBe(1);
    expect(await slider.count()).toBe(0);
    expect(await page.getByText('Saved — next PDF uses it.').count()).toBe(0);
  });

  it.each([
    ['an address on the network', 'http://127.0.0.1:9/signature.png'],
    ['an address of the page\'s own', '/quorvi.svg'],
    ['a data URL that is no image', 'data:text/html,<p>signed</p>'],
    ['no text', 42],
  ])('a stored signature that is %s shows as none: only an image\'s data URL is drawn', async (_kind, signature) => {
    const page = await open(() =>
      ok(session, 'set_setting', { key: 'business_profile', value: JSON.stringify({ name: 'Rao & Associates', signature }) }),
    );
    await showSection(page, 'Business');
    await field(page, 'Business name').waitFor();
    expect(await field(page, 'Business name').inputValue()).toBe('Rao & Associates');
    expect(await page.getByText('none uploaded').count()).toBe(1);
    expect(await page.getByAltText('Signature preview').count()).toBe(0);
    expect([await button(page, 'Upload signature').count(), await button(page, 'Remove').count()]).toEqual([1, 0]);
    expect(await page.getByLabel('Signature size on receipt').count()).toBe(0);
  });
});

describe('Services', () => {
  const rows = (page: Page) => page.locator('[data-section="services"] li').allInnerTexts();
  const storedList = async () => JSON.parse((await storedSetting('service_presets')) ?? 'null') as string[] | null;

  it('adds a trimmed line at the end, ignores one already there in any case, and empties the input', async () => {
    const page = await open();
    await showSection(page, 'Services');
    expect(await rows(page)).toHaveLength(11);
    const input = page.getByLabel('New service name');
    expect(await button(page, 'Add').isDisabled()).toBe(true);
    await input.fill('   ');
    expect(await button(page, 'Add').isDisabled()).toBe(true);

    await input.fill('  PAN card application fee ');
    await button(page, 'Add').click();
    await expect.poll(async () => (await storedList())?.at(-1)).toBe('PAN card application fee');
    expect(await storedList()).toHaveLength(12);
    expect((await rows(page)).at(-1)).toBe('PAN card application fee');
    expect(await input.inputValue()).toBe('');

    const writes = () => session.commands.filter((c) => c.name === 'set_setting').length;
    const before = writes();
    await input.fill('gst return filing fee');
    await input.press('Enter');
    await expect.poll(() => input.inputValue()).toBe('');
    expect(await rows(page)).toHaveLength(12);
    expect(writes()).toBe(before);
  });

  it('a bin removes every equal line; an empty list says so; defaults come back without a question', async () => {
    const page = await open(() => ok(session, 'set_setting', { key: 'service_presets', value: JSON.stringify(['Audit', 'Payroll', 'Audit']) }));
    await showSection(page, 'Services');
    expect(await rows(page)).toEqual(['Audit', 'Payroll', 'Audit']);
    await page.getByRole('button', { name: 'Remove service: Audit' }).first().click();
    await expect.poll(storedList).toEqual(['Payroll']);
    expect(await rows(page)).toEqual(['Payroll']);
    await page.getByRole('button', { name: 'Remove service: Payroll' }).click();
    await expect.poll(storedList).toEqual([]);
    expect(await rows(page)).toEqual(['No services yet — the receipt form will offer only "Other".']);

    await button(page, 'Restore defaults').click();
    await expect.poll(async () => (await storedList())?.length).toBe(11);
    expect(await rows(page)).toHaveLength(11);
    expect((await storedList())?.[0]).toMatch(/^ITR Filing — AY \d{4}-\d{2}$/);
    expect(session.platform.calls.filter((c) => c.name.startsWith('plugin:dialog|'))).toEqual([]);
  });

  it('a failed save keeps the new list on screen and shows the text', async () => {
    const page = await open();
    await showSection(page, 'Services');
    interceptCommand(session, 'set_setting', () => ({ error: 'attempt to write a readonly database' }));
    await page.getByLabel('New service name').fill('Notice reply');
    await button(page, 'Add').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('attempt to write a readonly database');
    expect((await rows(page)).at(-1)).toBe('Notice reply');
  });
});

describe('Appearance', () => {
  const rootState = (page: Page) =>
    page.evaluate(() => ({
      classes: [...document.documentElement.classList].sort(),
      fontSize: document.documentElement.style.fontSize,
      prefs: localStorage.getItem('prefs'),
      theme: localStorage.getItem('theme'),
    }));
  const checkedIn = (page: Page, group: string) => page.getByRole('radiogroup', { name: group }).getByRole('radio', { checked: true }).innerText();

  it('theme is the sidebar switch\'s; size, contrast and motion apply and are kept at once', async () => {
    const page = await open();
    await showSection(page, 'Appearance');
    expect(await checkedIn(page, 'Theme')).toBe('Light');
    expect(await checkedIn(page, 'Text size')).toBe('Default');

    await page.getByRole('radiogroup', { name: 'Theme' }).getByRole('radio', { name: 'Dark' }).click();
    expect(await rootState(page)).toMatchObject({ classes: ['dark'], theme: 'dark' });
    expect(await page.getByRole('button', { name: /Go Light/ }).getAttribute('aria-pressed')).toBe('true');
    await page.getByRole('button', { name: /Go Light/ }).click();
    expect(await checkedIn(page, 'Theme')).toBe('Light');

    await page.getByRole('radiogroup', { name: 'Text size' }).getByRole('radio', { name: 'XL' }).click();
    await page.getByText('High contrast').click();
    await page.getByText('Reduce motion').click();
    expect(await rootState(page)).toEqual({
      classes: ['contrast-high', 'motion-off'],
      fontSize: '125%',
      prefs: '{"fontScale":"xl","reduceMotion":true,"highContrast":true}',
      theme: 'light',
    });
    await page.getByText('Reduce motion').click();
    await page.getByRole('radiogroup', { name: 'Text size' }).getByRole('radio', { name: 'Compact' }).click();
    expect(await rootState(page)).toMatchObject({
      classes: ['contrast-high'],
      fontSize: '93.75%',
      prefs: '{"fontScale":"compact","reduceMotion":false,"highContrast":true}',
    });

    // The screen reads the stored prefs when it is created.
    await page.reload();
    await openSettings(page);
    await showSection(page, 'Appearance');
    expect(await checkedIn(page, 'Text size')).toBe('Compact');
    expect(await page.getByRole('checkbox', { name: /High contrast/ }).isChecked()).toBe(true);
    expect(await page.getByRole('checkbox', { name: /Reduce motion/ }).isChecked()).toBe(false);
  });
});

describe('Data', () => {
  it('backs up into the chosen folder a sound copy of the database; a cancelled dialog does nothing', async () => {
    const page = await open(async () => {
      await seed(session, { client_name: 'Rede Zir', amount: 1500 });
      await seed(session, { client_name: 'Meenakshi Raghavan', amount: 2750.5 });
    });
    await showSection(page, 'Data');

    await button(page, 'Backup / Export data').click();
    await expect.poll(() => platformCalls('plugin:dialog|open').length).toBe(1);
    expect(platformCalls('plugin:dialog|open')[0].args.options).toEqual({ title: 'Choose backup folder', directory: true, multiple: false });
    expect(commandNames()).not.toContain('backup_db');
    expect(await statusLine(page).innerText()).toBe('');

    const folder = tempDir();
    session.platform.answer('plugin:dialog|open', folder);
    await button(page, 'Backup / Export data').click();
    await expect.poll(() => statusLine(page).innerText()).toMatch(/^Backup created: /);
    const path = (await statusLine(page).innerText()).slice('Backup created: '.length);
    expect(path.startsWith(folder)).toBe(true);
    expect(existsSync(path)).toBe(true);
    expect(sqlite(path, 'PRAGMA integrity_check;')).toBe('ok');
    expect(sqlite(path, 'SELECT client_name FROM receipts ORDER BY client_name;')).toBe('Meenakshi Raghavan\nRede Zir');

    // A second flow first clears the line, even when it is then cancelled.
    await button(page, 'Import data').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('');
  });

  it('a failed backup shows the back end\'s text', async () => {
    const page = await open();
    await showSection(page, 'Data');
    const missing = join(tempDir(), 'no', 'such', 'folder');
    session.platform.answer('plugin:dialog|open', missing);
    await button(page, 'Backup / Export data').click();
    await expect.poll(() => commandNames()).toContain('backup_db');
    const expected = await session.core.call('backup_db', { destDir: missing });
    expect(expected).toHaveProperty('error');
    await expect.poll(() => statusLine(page).innerText()).toBe((expected as { error: string }).error);
  });

  it('imports a backup only after a yes, brings its data back and tells the frame', async () => {
    let backup = '';
    const page = await open(async () => {
      // The backup holds one receipt and its own branding.
      await seed(session, { client_name: 'Rede Zir', amount: 1500 });
      await ok(session, 'set_setting', { key: 'business_profile', value: JSON.stringify({ name: 'From The Backup' }) });
      backup = await ok<string>(session, 'backup_db', { destDir: tempDir() });
      // Since then: two more receipts and new branding.
      await seed(session, { client_name: 'Farhan Qureshi', amount: 900 });
      await seed(session, { client_name: 'Asha Menon', amount: 400 });
      await ok(session, 'set_setting', { key: 'business_profile', value: JSON.stringify({ name: 'After The Backup' }) });
    });
    const count = async () => (await ok<unknown[]>(session, 'list_receipts', { query: {} })).length;
    await showSection(page, 'Data');

    // Cancelled file dialog: no question.
    await button(page, 'Import data').click();
    await expect.poll(() => platformCalls('plugin:dialog|open').length).toBe(1);
    expect(platformCalls('plugin:dialog|open')[0].args.options).toEqual({
      title: 'Choose a backup / transfer file',
      filters: [{ name: 'Backup', extensions: ['db'] }],
      directory: false,
      multiple: false,
    });
    expect(platformCalls('plugin:dialog|message')).toEqual([]);

    // Refused question: nothing restored.
    session.platform.answer('plugin:dialog|open', backup);
    session.platform.answer('plugin:dialog|message', 'No');
    await button(page, 'Import data').click();
    await expect.poll(() => platformCalls('plugin:dialog|message').length).toBe(1);
    expect(platformCalls('plugin:dialog|message')[0].args).toEqual({
      message: "Importing replaces ALL data on this computer with the file's contents — receipts, people, organisations, and branding. Continue?",
      title: 'Import data',
      kind: 'warning',
      buttons: 'YesNo',
    });
    expect(commandNames()).not.toContain('restore_db');
    expect(await count()).toBe(3);
    expect(await statusLine(page).innerText()).toBe('');

    session.platform.answer('plugin:dialog|open', backup);
    session.platform.answer('plugin:dialog|message', 'Yes');
    await button(page, 'Import data').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('Imported 1 receipt — directory and settings came along too.');
    expect(await count()).toBe(1);
    expect(JSON.parse((await storedSetting('business_profile')) ?? '{}')).toEqual({ name: 'From The Backup' });

    // The open screen keeps what it loaded; the frame's other screens start anew.
    await showSection(page, 'Business');
    expect(await field(page, 'Business name').inputValue()).toBe('After The Backup');
    await nav(page, 'Analytics').click();
    expect(await page.locator('main').getAttribute('data-screen')).toBe('analytics:1');
    await openSettings(page);
    await showSection(page, 'Business');
    await expect.poll(() => field(page, 'Business name').inputValue()).toBe('From The Backup');
  });

  it('an import of a file that is no backup shows the text and keeps the data', async () => {
    const page = await open(() => seed(session, { client_name: 'Rede Zir', amount: 1500 }));
    await showSection(page, 'Data');
    const file = join(tempDir(), 'notes.db');
    writeFileSync(file, 'shopping list, not a database');
    session.platform.answer('plugin:dialog|open', file);
    session.platform.answer('plugin:dialog|message', 'Yes');
    await button(page, 'Import data').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('Not a valid backup file');
    expect((await ok<unknown[]>(session, 'list_receipts', { query: {} })).length).toBe(1);
    expect(await page.locator('main').getAttribute('data-screen')).toBe('settings');
  });

  it('exports a workbook that opens, then hands it to the default application', async () => {
    const page = await open(async () => {
      await seed(session, { client_name: 'Rede Zir', amount: 1500 });
      await seed(session, { client_name: 'Farhan Qureshi', amount: 900 });
    });
    await showSection(page, 'Data');

    await button(page, 'Export to Excel').click();
    await expect.poll(() => platformCalls('plugin:dialog|save').length).toBe(1);
    expect(platformCalls('plugin:dialog|save')[0].args.options).toEqual({
      title: 'Export everything to Excel',
      defaultPath: 'Receipts 2027.xlsx',
      filters: [{ name: 'Excel workbook', extensions: ['xlsx'] }],
    });
    expect(commandNames()).not.toContain('export_xlsx');

    // Opening fails here (unanswered): the export still reports success.
    const path = join(tempDir(), 'Receipts 2027.xlsx');
    session.platform.answer('plugin:dialog|save', path);
    await button(page, 'Export to Excel').click();
    await expect.poll(() => statusLine(page).innerText()).toBe('Exported 2 receipts (plus people, organisations, places) to Excel.');
    expect(platformCalls('plugin:opener|open_path').map((c) => c.args)).toEqual([{ path }]);
    const workbook = readWorkbook(path);
    expect(workbook.sheets).toEqual(['Receipts', 'People', 'Organisations', 'Places']);
    expect(workbook.receiptRows).toBe(2);
    expect([...workbook.firstClients].sort()).toEqual(['Farhan Qureshi', 'Rede Zir']);
  });

  it('a failed export shows the text and opens nothing', async () => {
    const page = await open();
    await showSection(page, 'Data');
    session.platform.answer('plugin:dialog|save', join(tempDir(), 'missing', 'Receipts.xlsx'));
    await button(page, 'Export to Excel').click();
    await expect.poll(() => commandNames()).toContain('export_xlsx');
    await expect.poll(() => statusLine(page).innerText()).not.toBe('');
    expect(await statusLine(page).innerText()).not.toMatch(/^Exported/);
    expect(platformCalls('plugin:opener|open_path')).toEqual([]);
  });
});

describe('Updates section', () => {
  const statusText = (page: Page) => page.locator('[data-section="updates"] [aria-live="polite"]').innerText();
  const whatsNew = (page: Page) => page.getByText(/^What's new in /i);

  it.each<[string, { status?: number; body?: unknown } | 'unreachable', string | null]>([
    ['notes of the installed version', { body: { version: programVersion, notes: 'Faster search.\nBackups remember their folder.' } }, 'Faster search.\nBackups remember their folder.'],
    ['the installed version without notes', { body: { version: programVersion, notes: '' } }, null],
    ['the installed version with no notes key', { body: { version: programVersion } }, null],
    ['notes of another version', { body: { version: '0.7.0', notes: 'Not ours.' } }, null],
    ['a failed answer', { status: 500, body: { version: programVersion, notes: 'Hidden.' } }, null],
    ['an answer that is not JSON', { body: 'not json' }, null],
    ['an unreachable server', 'unreachable', null],
  ])('release notes: %s', async (_name, manifest, notes) => {
    const page = await open(undefined, {}, manifest);
    await expect.poll(() => statusText(page)).toBe(`Quorvi ${programVersion} installed.`);
    if (notes === null) {
      // The fetch has had its answer once the version shows; give it a moment more.
      await page.waitForTimeout(300);
      expect(await whatsNew(page).count()).toBe(0);
    } else {
      await whatsNew(page).waitFor();
      expect((await whatsNew(page).innerText()).toUpperCase()).toBe(`WHAT'S NEW IN ${programVersion}`);
      expect(await page.getByText('Faster search.').innerText()).toBe(notes);
    }
  });

  it('without the installed version the line shows "…" and no notes are fetched', async () => {
    const fetched: string[] = [];
    const page = await open(
      async () => {
        session.platform.on('plugin:app|version', () => {
          throw new Error('Command plugin:app|version not allowed by ACL');
        });
        session.page.on('request', (request) => {
          if (request.url().endsWith('/quorvi/latest.json')) fetched.push(request.url());
        });
      },
      {},
      { body: { version: programVersion, notes: 'Would show.' } },
    );
    await expect.poll(() => session.platform.calls.some((c) => c.name === 'plugin:app|version')).toBe(true);
    await page.waitForTimeout(300);
    expect(await statusText(page)).toBe('Quorvi … installed.');
    expect(fetched).toEqual([]);
    page.removeAllListeners('request');
  });

  it('a check finds nothing newer: "Checking…" while it runs, then the latest version, notes still shown', async () => {
    const page = await open(undefined, {}, { body: { version: programVersion, notes: 'This release.' } });
    await whatsNew(page).waitFor();
    const held = deferred<null>();
    session.platform.on('plugin:updater|check', () => held.promise);
    await button(page, 'Check for updates').click();
    await button(page, 'Checking…').waitFor();
    expect(await button(page, 'Checking…').isDisabled()).toBe(true);
    expect(await whatsNew(page).count()).toBe(1);
    held.resolve(null);
    await expect.poll(() => statusText(page)).toBe(`Quorvi ${programVersion} installed. You're on the latest version.`);
    expect(await whatsNew(page).count()).toBe(1);
    expect(platformCalls('plugin:updater|check').map((c) => c.args)).toEqual([{}]);
  });

  it('offers a found version even when the card was told to skip it, and installs it with progress', async () => {
    const page = await open(undefined, { skipUpdateVersion: '0.7.0' }, { body: { version: programVersion, notes: 'This release.' } });
    await whatsNew(page).waitFor();
    session.platform.on('plugin:updater|check', () => foundUpdate('0.7.0', 'New reminders.\nQuicker PDFs.', 11));
    await button(page, 'Check for updates').click();
    await expect.poll(() => statusText(page)).toBe(`Quorvi ${programVersion} installed. Version 0.7.0 is available.`);
    expect(await page.getByText('New reminders.').innerText()).toBe('New reminders.\nQuicker PDFs.');
    expect(await whatsNew(page).count()).toBe(0);

    const install = deferred<null>();
    session.platform.on('plugin:updater|download_and_install', () => install.promise);
    session.platform.on('plugin:process|restart', () => null);
    await button(page, 'Update now').click();
    const bar = page.getByRole('progressbar');
    await bar.waitFor();
    const call = platformCalls('plugin:updater|download_and_install')[0];
    expect(call.args.rid).toBe(11);
    const channel = call.args.onEvent as number;
    const fill = () => bar.locator('div').evaluate((el) => (el as HTMLElement).style.width);
    expect(await fill()).toBe('40%');
    expect(await button(page, 'Check for updates').isDisabled()).toBe(true);
    // No size announced: the bar stays at 40 % until the end.
    await deliver(page, channel, { event: 'Started', data: {} });
    await deliver(page, channel, { event: 'Progress', data: { chunkLength: 4096 } });
    expect(await fill()).toBe('40%');
    expect(await page.getByText('Downloading update…').count()).toBe(1);
    await deliver(page, channel, { event: 'Finished' });
    await expect.poll(fill).toBe('100%');
    await page.getByText('Restarting…').waitFor();
    expect(platformCalls('plugin:process|restart')).toEqual([]);
    install.resolve(null);
    await expect.poll(() => platformCalls('plugin:process|restart').length).toBe(1);
  });

  it('a failed check shows the one sentence and puts the cause on the console', async () => {
    const page = await open();
    const logged: string[] = [];
    const onConsole = (message: { type(): string; text(): string }) => {
      if (message.type() === 'error') logged.push(message.text());
    };
    page.on('console', onConsole);
    session.platform.on('plugin:updater|check', () => {
      throw new Error('the platform `linux-x86_64` was not found in the manifest');
    });
    await button(page, 'Check for updates').click();
    await page.getByText('Could not reach the update server — check the internet connection.').waitFor();
    await expect.poll(() => logged.some((line) => line.includes('linux-x86_64` was not found'))).toBe(true);
    page.off('console', onConsole);
    expect(await button(page, 'Check for updates').isEnabled()).toBe(true);
  });

  it('a failed install shows the updater\'s text and offers the check again', async () => {
    const page = await open();
    session.platform.on('plugin:updater|check', () => foundUpdate('0.7.0'));
    session.platform.on('plugin:updater|download_and_install', () => {
      throw new Error('The signature verification failed');
    });
    await button(page, 'Check for updates').click();
    await button(page, 'Update now').click();
    await page.getByText('The signature verification failed').waitFor();
    expect(await button(page, 'Check for updates').isEnabled()).toBe(true);
    expect(await page.getByRole('progressbar').count()).toBe(0);
    expect(platformCalls('plugin:process|restart')).toEqual([]);
  });
});

describe('screenshots', () => {
  it('of every section in light and dark', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    const folder = tempDir();
    const signature = join(folder, 'signature.png');
    writeSignaturePng(signature);
    const notes = { version: programVersion, notes: 'Receipts list filters by payment mode.\nBackups remember their folder.' };
    const page = await open(() => seed(session, { client_name: 'Rede Zir', amount: 1500 }), {}, { body: notes });
    await whatsNewReady(page);
    await showSection(page, 'Business');
    session.platform.answer('plugin:dialog|open', signature);
    await button(page, 'Upload signature').click();
    await page.getByAltText('Signature preview').waitFor();
    await showSection(page, 'Data');
    session.platform.answer('plugin:dialog|open', folder);
    await button(page, 'Backup / Export data').click();
    await expect.poll(() => statusLine(page).innerText()).toMatch(/^Backup created/);

    // Tall enough for the longest section (the default service list).
    await page.setViewportSize({ width: 1240, height: 1000 });
    for (const theme of ['light', 'dark'] as const) {
      await showSection(page, 'Appearance');
      await page.getByRole('radiogroup', { name: 'Theme' }).getByRole('radio', { name: theme === 'dark' ? 'Dark' : 'Light' }).click();
      for (const section of ['Updates', 'Business', 'Services', 'Appearance', 'Data']) {
        await showSection(page, section);
        await page.mouse.move(0, 0);
        const path = join(screenshotDir, `settings-${section.toLowerCase()}-${theme}.png`);
        await page.screenshot({ path, animations: 'disabled' });
      }
    }
    await page.setViewportSize({ width: 1240, height: 800 });
  });
});

async function whatsNewReady(page: Page): Promise<void> {
  await page.getByText(/^What's new in /i).waitFor();
}
