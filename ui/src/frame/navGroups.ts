import type { ComponentType } from 'react';
import { BarChartIcon, DocumentIcon, GearIcon, HomeIcon, PeopleIcon, ReceiptIcon, type IconProps } from '../kit';
import type { PlainViewName } from './viewState';

export interface NavItem {
  key: PlainViewName;
  label: string;
  icon: ComponentType<IconProps>;
}

export interface NavGroup {
  group: string;
  items: NavItem[];
}

export const navGroups: readonly NavGroup[] = [
  {
    group: 'Overview',
    items: [
      { key: 'dashboard', label: 'Dashboard', icon: HomeIcon },
      { key: 'analytics', label: 'Analytics', icon: BarChartIcon },
    ],
  },
  {
    group: 'Records',
    items: [
      { key: 'list', label: 'Receipts', icon: ReceiptIcon },
      { key: 'directory', label: 'Directory', icon: PeopleIcon },
    ],
  },
  {
    group: 'System',
    items: [
      { key: 'templates', label: 'Templates', icon: DocumentIcon },
      { key: 'settings', label: 'Settings', icon: GearIcon },
    ],
  },
];
