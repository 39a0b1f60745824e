export * from './commands';
export * from './platform';
export type * from './types';
