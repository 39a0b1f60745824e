// Theme, text size, contrast and motion: each applied and kept at once.
import { useState, type ReactNode } from 'react';
import { Card, SectionTitle, Segmented, Toggle, type SegmentOption } from '../../kit';
import { loadAppearancePrefs, saveAppearancePrefs, type AppearancePrefs, type FontScale, type Theme } from '../../stores';

const themeOptions: readonly SegmentOption<Theme>[] = [
  { value: 'light', label: 'Light' },
  { value: 'dark', label: 'Dark' },
];

const fontScaleOptions: readonly SegmentOption<FontScale>[] = [
  { value: 'compact', label: 'Compact' },
  { value: 'default', label: 'Default' },
  { value: 'large', label: 'Large' },
  { value: 'xl', label: 'XL' },
];

function Row({ title, description, children }: { title: string; description: string; children: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 py-1">
      <div>
        <div className="text-sm text-paper">{title}</div>
        <div className="text-xs text-paper-faint">{description}</div>
      </div>
      {children}
    </div>
  );
}

export function AppearanceSection({ theme, onThemeChange }: { theme: Theme; onThemeChange: (theme: Theme) => void }) {
  const [prefs, setPrefs] = useState<AppearancePrefs>(loadAppearancePrefs);

  const change = (patch: Partial<AppearancePrefs>) => {
    const next = { ...prefs, ...patch };
    setPrefs(next);
    saveAppearancePrefs(next);
  };

  return (
    <Card className="p-6">
      <SectionTitle>Appearance &amp; accessibility</SectionTitle>
      <div className="mt-4 flex flex-col gap-4">
        <Row title="Theme" description="Light suits daytime desk work.">
          <Segmented options={themeOptions} value={theme} onChange={onThemeChange} ariaLabel="Theme" />
        </Row>
        <Row title="Text size" description="Scales everything in the app.">
          <Segmented options={fontScaleOptions} value={prefs.fontScale} onChange={(fontScale) => change({ fontScale })} ariaLabel="Text size" />
        </Row>
        <Toggle
          checked={prefs.highContrast}
          onChange={(highContrast) => change({ highContrast })}
          label="High contrast"
          description="Stronger lines and darker secondary text."
        />
        <Toggle
          checked={prefs.reduceMotion}
          onChange={(reduceMotion) => change({ reduceMotion })}
          label="Reduce motion"
          description="Turns off all animations."
        />
      </div>
    </Card>
  );
}
