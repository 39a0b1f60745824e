import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { Button, Field, Input, Segmented, Tabs, Toggle } from './controls';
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
