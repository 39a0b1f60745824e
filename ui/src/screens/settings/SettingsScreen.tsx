// What the user configures, in five sections. Every section stays mounted
// while the screen is open, so switching keeps what each one holds.
import { useState, type ReactNode } from 'react';
import { Segmented, type SegmentOption } from '../../kit';
import type { Theme } from '../../stores';
import { UpdatesSection } from '../../update/UpdatesSection';
import { AppearanceSection } from './AppearanceSection';
import { BusinessSection } from './BusinessSection';
import { DataSection } from './DataSection';
import { ServicesSection } from './ServicesSection';

export type SettingsSection = 'updates' | 'business' | 'services' | 'appearance' | 'data';

const sectionOptions: readonly SegmentOption<SettingsSection>[] = [
  { value: 'updates', label: 'Updates' },
  { value: 'business', label: 'Business' },
  { value: 'services', label: 'Services' },
  { value: 'appearance', label: 'Appearance' },
  { value: 'data', label: 'Data' },
];

export interface SettingsScreenProps {
  theme: Theme;
  onThemeChange: (theme: Theme) => void;
  /** A backup was imported: every screen that shows data loads it again. */
  onDataRestored: () => void;
}

export function SettingsScreen({ theme, onThemeChange, onDataRestored }: SettingsScreenProps) {
  const [section, setSection] = useState<SettingsSection>('updates');
  const [status, setStatus] = useState<string | null>(null);

  const panel = (name: SettingsSection, content: ReactNode) => (
    <div hidden={section !== name} data-section={name}>
      {content}
    </div>
  );

  return (
    <div className="view-enter mx-auto max-w-2xl">
      <h1 className="font-display text-2xl font-medium text-paper">Settings</h1>
      <p className="mt-0.5 text-sm text-paper-dim">Updates, receipt branding, services, appearance and your data.</p>
      <div className="mt-5">
        <Segmented options={sectionOptions} value={section} onChange={setSection} ariaLabel="Settings section" />
      </div>
      <div className="mt-6">
        {panel('updates', <UpdatesSection />)}
        {panel('business', <BusinessSection status={status} setStatus={setStatus} />)}
        {panel('services', <ServicesSection status={status} setStatus={setStatus} />)}
        {panel('appearance', <AppearanceSection theme={theme} onThemeChange={onThemeChange} />)}
        {panel('data', <DataSection status={status} setStatus={setStatus} onDataRestored={onDataRestored} />)}
      </div>
    </div>
  );
}
