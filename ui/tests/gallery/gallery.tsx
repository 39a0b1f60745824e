// Every shared control on one test page, for the browser tests of their
// behaviour and for screenshots in both themes. Not part of the product.
import { StrictMode, useState } from 'react';
import { createRoot } from 'react-dom/client';
import {
  Button,
  Card,
  EmptyState,
  Field,
  icons,
  Input,
  SectionTitle,
  Segmented,
  Select,
  TableHeader,
  Tabs,
  Tag,
  Textarea,
  Toggle,
  UnpaidBadge,
  VoidBadge,
} from '../../src/kit';
import './gallery.css';

declare global {
  interface Window {
    events: string[];
  }
}
window.events = [];
const log = (event: string) => window.events.push(event);

function Gallery() {
  const [checked, setChecked] = useState(false);
  const [size, setSize] = useState<'default' | 'large'>('default');
  const [tab, setTab] = useState('all');
  return (
    <div className="flex flex-col gap-6 p-8">
      <Card className="flex flex-col gap-4 p-6">
        <SectionTitle>Buttons</SectionTitle>
        <div className="flex gap-3">
          <Button onClick={() => log('primary')}>Save</Button>
          <Button variant="ghost" onClick={() => log('ghost')}>Cancel</Button>
          <Button variant="danger" onClick={() => log('danger')}>Void</Button>
          <Button disabled onClick={() => log('disabled')}>Disabled</Button>
        </div>
        <div className="flex items-center gap-2">
          <Tag>Cash</Tag>
          <Tag tone="mint">Default</Tag>
          <VoidBadge />
          <UnpaidBadge />
          {Object.entries(icons).map(([name, Icon]) => (
            <span key={name} data-icon={name} className="text-paper-dim">
              <Icon />
            </span>
          ))}
        </div>
      </Card>
      <Card className="grid grid-cols-2 gap-4 p-6">
        <Field label="Client name" hint="required">
          <Input placeholder="Name" />
        </Field>
        <Field label="Mode">
          <Select defaultValue="UPI">
            <option>Cash</option>
            <option>UPI</option>
          </Select>
        </Field>
        <Field label="Notes">
          <Textarea rows={2} />
        </Field>
        <div>
          <Toggle
            checked={checked}
            onChange={(value) => {
              setChecked(value);
              log(`toggle:${value}`);
            }}
            label="Reduce motion"
            description="Fewer animations"
          />
          <Segmented
            ariaLabel="Text size"
            options={[
              { value: 'default', label: 'Default' },
              { value: 'large', label: 'Large' },
            ]}
            value={size}
            onChange={(value) => {
              setSize(value);
              log(`segment:${value}`);
            }}
          />
        </div>
      </Card>
      <Card className="overflow-hidden">
        <Tabs
          tabs={[
            { key: 'all', label: 'All', count: 0 },
            { key: 'void', label: 'Void', count: 3 },
            { key: 'plain', label: 'Plain' },
          ]}
          active={tab}
          onSelect={(key) => {
            setTab(key);
            log(`tab:${key}`);
          }}
        />
        <TableHeader cols={['Receipt', 'Client', 'Amount']} template="8rem 1fr 6rem" />
        <EmptyState title="No receipts yet" hint="Issue the first one." action={<Button>New Receipt</Button>} />
      </Card>
    </div>
  );
}

const root = document.getElementById('root');
if (root) createRoot(root).render(<StrictMode><Gallery /></StrictMode>);
