// Not drawn yet: the frame shows an empty main area for this view.
export function AnalyticsScreen() {
  return null;
}
