// The platform's dialogs and opener are answered by the shell, never by the
// core, so the page's own rules for them (what a cancel or a list answers,
// which buttons a question shows, which options are left out) are checked
// here against the stand-in bridge. The core commands' argument objects are
// checked by the real dispatch in tests/core/commandLayer.test.ts.
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge } from '../testing/fakeBridge';
import { askDialog, messageDialog, openDialog, openPath, saveDialog } from './index';

afterEach(() => {
  globalThis.__QUORVI_BRIDGE__ = undefined;
});

describe('dialogs and the opener', () => {
  it('open and save answer the path, or null when cancelled', async () => {
    const opened: Array<string | string[] | null> = ['/home/u/sig.png', null, ['/a', '/b']];
    const saved: Array<string | null> = ['/out/r.pdf', null];
    const bridge = installFakeBridge({
      'plugin:dialog|open': () => opened.shift() ?? null,
      'plugin:dialog|save': () => saved.shift() ?? null,
    });
    const filters = [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg'] }];
    expect(await openDialog({ title: 'Choose', filters })).toBe('/home/u/sig.png');
    expect(await openDialog({ directory: true })).toBeNull();
    expect(await openDialog()).toBe('/a');
    expect(await saveDialog({ defaultPath: 'r.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] })).toBe('/out/r.pdf');
    expect(await saveDialog()).toBeNull();
    expect(bridge.calls[0].args).toEqual({ options: { title: 'Choose', filters, directory: false, multiple: false } });
    expect(bridge.calls[1].args).toEqual({ options: { directory: true, multiple: false } });
    expect(bridge.calls[3].args).toEqual({
      options: { defaultPath: 'r.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] },
    });
  });

  it('messageDialog answers the label pressed', async () => {
    const bridge = installFakeBridge({ 'plugin:dialog|message': () => 'Ok' });
    expect(await messageDialog('Saved', { title: 'Quorvi', kind: 'warning', buttons: { ok: 'Ok' } })).toBe('Ok');
    expect(bridge.calls[0].args).toEqual({ message: 'Saved', title: 'Quorvi', kind: 'warning', buttons: { ok: 'Ok' } });
  });

  it.each<[string, Parameters<typeof askDialog>[1], unknown, string, boolean]>([
    ['preset yes', { title: 'Void', kind: 'warning' }, 'YesNo', 'Yes', true],
    ['preset no', { title: 'Void', kind: 'warning' }, 'YesNo', 'No', false],
    ['closed without an answer', { title: 'Void', kind: 'warning' }, 'YesNo', 'Cancel', false],
    ['custom ok label', { okLabel: 'Delete' }, { ok: 'Delete', cancel: 'No' }, 'Delete', true],
    ['custom ok label, Yes pressed is not it', { okLabel: 'Delete' }, { ok: 'Delete', cancel: 'No' }, 'Yes', false],
    ['custom cancel only', { cancelLabel: 'Keep' }, { ok: 'Yes', cancel: 'Keep' }, 'Yes', true],
  ])('askDialog: %s', async (_label, options, buttons, pressed, expected) => {
    const bridge = installFakeBridge({ 'plugin:dialog|message': () => pressed });
    expect(await askDialog('Sure?', options)).toBe(expected);
    expect(bridge.calls[0].args.buttons).toEqual(buttons);
  });

  it('openPath sends the path and rejects with the platform text', async () => {
    const bridge = installFakeBridge({
      'plugin:opener|open_path': (args) => {
        if (args.path === '/missing') throw new Error('No such file or directory (os error 2)');
        return null;
      },
    });
    await openPath('/tmp/a.xlsx');
    expect(bridge.calls[0]).toEqual({ name: 'plugin:opener|open_path', args: { path: '/tmp/a.xlsx' } });
    await expect(openPath('/missing')).rejects.toThrow('No such file or directory (os error 2)');
  });
});
