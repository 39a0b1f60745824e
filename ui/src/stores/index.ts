export * from './appearance';
export * from './businessProfile';
export * from './servicePresets';
export * from './templates';
