import type { HTMLAttributes, KeyboardEvent, ReactElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { Button, Field, Input, LineButton, Segmented, Tabs, Toggle } from './controls';
import { icons, StarIcon } from './icons';

const noop = () => undefined;

describe('Tabs', () => {
  it('shows a count of 0 as a "0" pill and no pill for a tab without a count', () => {
    const html = renderToStaticMarkup(
      <Tabs tabs={[{ key: 'all', label: 'All', count: 0 }, { key: 'void', label: 'Void' }]} active="all" onSelect={noop} />,
    );
    const tabs = html.split('role="tab"').slice(1);
    expect(tabs).toHaveLength(2);
    expect(tabs[0]).toMatch(/All<span[^>]*>0<\/span>/);
    expect(tabs[1]).not.toContain('<span');
    expect(tabs[0]).toContain('aria-selected="true"');
    expect(tabs[1]).toContain('aria-selected="false"');
  });
});

describe('Segmented', () => {
  it('is a labelled radio group announcing the selected option', () => {
    const html = renderToStaticMarkup(
      <Segmented ariaLabel="Text size" options={[{ value: 'default', label: 'Default' }, { value: 'xl', label: 'XL' }]} value="xl" onChange={noop} />,
    );
    expect(html).toContain('role="radiogroup" aria-label="Text size"');
    expect(html.match(/aria-checked="(true|false)"/g)).toEqual(['aria-checked="false"', 'aria-checked="true"']);
  });
});

describe('pass-through controls', () => {
  it('Button keeps its attributes, defaults to type "button" and appends caller classes', () => {
    const html = renderToStaticMarkup(<Button variant="danger" disabled title="Void" className="extra">Void</Button>);
    expect(html).toMatch(/^<button type="button"/);
    expect(html).toContain('disabled=""');
    expect(html).toContain('title="Void"');
    expect(html).toMatch(/class="[^"]* extra"/);
    expect(html).toContain('disabled:opacity-40');
  });

  it('Input passes value, placeholder and type through', () => {
    const html = renderToStaticMarkup(<Input type="number" value="5" placeholder="0" readOnly className="w-24" />);
    expect(html).toContain('type="number"');
    expect(html).toContain('value="5"');
    expect(html).toContain('placeholder="0"');
    expect(html).toMatch(/class="[^"]*w-full[^"]* w-24"/);
  });

  it('Field wraps its control in the label so the caption focuses it', () => {
    const html = renderToStaticMarkup(<Field label="Client name" hint="required"><Input /></Field>);
    expect(html).toMatch(/^<label[^>]*>.*Client name.*required.*<input.*<\/label>$/);
  });

  it('Toggle carries its state on a real checkbox inside its label', () => {
    const html = renderToStaticMarkup(<Toggle checked label="Reduce motion" description="Fewer animations" onChange={noop} />);
    expect(html).toMatch(/^<label.*Reduce motion.*Fewer animations.*<input type="checkbox"[^>]*checked=""/);
  });
});

describe('LineButton', () => {
  it('is a focusable button that keeps the attributes it is given', () => {
    const html = renderToStaticMarkup(<LineButton onOpen={noop} data-receipt="RCP-0001" className="ledger-row">RCP-0001</LineButton>);
    expect(html).toBe('<div role="button" tabindex="0" data-receipt="RCP-0001" class="ledger-row">RCP-0001</div>');
  });

  // The line's own key handler, given a key pressed on the line or on a button inside it.
  const press = (spaceOpens: boolean, key: string, on: 'line' | 'inner') => {
    let opened = 0;
    let prevented = false;
    const line = LineButton({ onOpen: () => (opened += 1), spaceOpens }) as ReactElement<HTMLAttributes<HTMLDivElement>>;
    const self = {};
    const event = { key, target: on === 'line' ? self : {}, currentTarget: self, preventDefault: () => (prevented = true) };
    line.props.onKeyDown?.(event as unknown as KeyboardEvent<HTMLDivElement>);
    return { opened, prevented };
  };

  it.each<[string, boolean, string, 'line' | 'inner', boolean]>([
    ['Enter on the line opens it', false, 'Enter', 'line', true],
    ['Space is left alone unless asked', false, ' ', 'line', false],
    ['Space opens where asked', true, ' ', 'line', true],
    ['Enter on a button inside is that button’s', true, 'Enter', 'inner', false],
    ['Space on a button inside is that button’s', true, ' ', 'inner', false],
    ['another key does nothing', true, 'a', 'line', false],
  ])('%s', (_label, spaceOpens, key, on, opens) => {
    expect(press(spaceOpens, key, on)).toEqual({ opened: opens ? 1 : 0, prevented: opens });
  });
});

describe('icons', () => {
  it('nineteen decorative 24 × 24 line icons, 14 px unless sized', () => {
    expect(Object.keys(icons)).toHaveLength(19);
    for (const [name, Icon] of Object.entries(icons)) {
      const html = renderToStaticMarkup(<Icon />);
      expect(html, name).toMatch(/^<svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"/);
    }
    expect(renderToStaticMarkup(<StarIcon filled size={20} />)).toMatch(/width="20" height="20" viewBox="0 0 24 24" fill="currentColor"/);
  });
});
