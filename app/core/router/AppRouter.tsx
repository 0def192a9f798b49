import { lazy, Suspense, useEffect } from "react";
import { HashRouter, Navigate, Route, Routes, useNavigate } from "react-router";
import LoginPage from "../auth/LoginPage";
import { MerchantLayout } from "../layout/MerchantLayout";
import { useInAppLinks, useScrollReset } from "../layout/navigation";
import { PublicLayout } from "../layout/PublicLayout";
import { FullPageLoading } from "../ui/Loading";
import { routeTable } from "./routeTable";

const RegisterPage = lazy(() => import("../auth/RegisterPage"));
const ResetPasswordPage = lazy(() => import("../auth/ResetPasswordPage"));

/** Tells the shell the console has mounted, so it may show the main window and drop the splash. */
function SplashHandoff() {
  useEffect(() => {
    import("../shell/bridge")
      .then((bridge) => bridge.invoke("set_complete", { task: "frontend" }))
      .catch(() => {});
  }, []);
  return null;
}

function RouteEffects() {
  const navigate = useNavigate();
  useInAppLinks(navigate);
  useScrollReset();
  return null;
}

const page = (element: React.ReactNode) => <Suspense fallback={<FullPageLoading />}>{element}</Suspense>;

export function AppRouter() {
  return (
    <HashRouter>
      <SplashHandoff />
      <RouteEffects />
      <Routes>
        <Route element={<PublicLayout />}>
          <Route path="/" element={<LoginPage />} />
          <Route path="/login" element={<LoginPage />} />
          <Route path="/register" element={page(<RegisterPage />)} />
          <Route path="/reset-password" element={page(<ResetPasswordPage />)} />
          {Object.entries(routeTable().publicPages).map(([path, Page]) => (
            <Route key={path} path={path} element={page(<Page />)} />
          ))}
        </Route>
        <Route element={<MerchantLayout />}>
          {Object.keys(routeTable().tabs).map((path) => (
            <Route key={path} path={path} element={null} />
          ))}
          {Object.entries(routeTable().pages).map(([path, Page]) => (
            <Route key={path} path={path} element={<Page />} />
          ))}
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </HashRouter>
  );
}
